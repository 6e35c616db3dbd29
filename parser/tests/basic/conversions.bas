' Values converted in typed code as the general path converts them: Integer loops given
' Long and Double bounds, parameters of another type than the values given them (rounded,
' range checked, made Single), and variables given by reference to parameters of a wider
' type (a copy written back), with their results and errors.

' Integer loop variables with Long literal bounds and steps.
Function T() As String
 Dim i As Integer, j As Integer, s As Long, d As Integer
 For j = 1 To 30
  For i = 1 To 1000 Step 3
   s = s + (i Mod 7)
  Next i
 Next j
 For d = 10 To -10 Step -4
  s = s + d
 Next d
 T = s & " " & i & " " & j & " " & d
End Function
' expect: 30030 1003 31 -14

' An end beyond the Integer range fails on the For's line.
Function T() As Long
 Dim i As Integer, s As Long
 For i = 1 To 40000
  s = s + 1
 Next i
 T = s
End Function
' error: verflow @3

' A step past the Integer range fails after the last pass.
Function T() As Long
 Dim i As Integer, s As Long
 For i = 32765 To 32767
  s = s + 1
 Next i
 T = s
End Function
' error: verflow @3

' A Long variable's value as the end of an Integer loop, in range and beyond it.
Function Upto(ByVal n As Long) As Long
 Dim i As Integer, s As Long
 For i = 1 To n
  s = s + i
 Next i
 Upto = s
End Function
Function T() As String
 T = Upto(10) & " " & Upto(-3)
End Function
' expect: 55 0

Function Upto(ByVal n As Long) As Long
 Dim i As Integer, s As Long
 For i = 1 To n
  s = s + i
 Next i
 Upto = s
End Function
Function T() As Long
 Dim n As Long
 n = 100000
 T = Upto(n)
End Function
' error: verflow @3

' Double bounds of a Long loop, rounded half to even.
Function T() As String
 Dim i As Long, s As Long, n As Long
 For i = 0.5 To 3.5
  s = s + i
  n = n + 1
 Next i
 T = s & " " & n & " " & i
End Function
' expect: 10 5 5

' Integer parameters given Long values: literals, expressions and variables.
Function Clamp(v As Integer, lo As Integer, hi As Integer) As Integer
 If v < lo Then
  Clamp = lo
 ElseIf v > hi Then
  Clamp = hi
 Else
  Clamp = v
 End If
End Function
Function Twice(ByVal v As Integer) As Long
 Twice = v + v
End Function
Function T() As String
 Dim i As Long, s As Long, t2 As Long, v As Integer
 For i = 1 To 2000
  v = i Mod 1000
  s = s + Clamp(v, 100, 900)
  t2 = t2 + Twice(i Mod 1000 - 500)
 Next i
 T = s & " " & t2
End Function
' expect: 999200 -2000

' A value beyond the parameter's range fails on the call's line.
Function Echo(ByVal v As Integer) As Long
 Echo = v
End Function
Function T() As Long
 Dim i As Long, s As Long
 For i = 32760 To 32770
  s = s + Echo(i)
 Next i
 T = s
End Function
' error: verflow @7

' A Double given to a Long parameter is rounded half to even; a Long given to a Single
' parameter is rounded to a Single.
Function Whole(ByVal n As Long) As Long
 Whole = n
End Function
Function Single1(x As Single) As Double
 Single1 = x
End Function
Function T() As String
 Dim i As Long, s As String, d As Double
 For i = 1 To 4
  d = i - 3.5
  s = s & Whole(d) & ","
 Next i
 For i = 1 To 1
  s = s & Single1(16777217 + i) & "," & Single1(i / 3)
 Next i
 T = s
End Function
' expect: -2,-2,0,0,16777218,0.333333343267441

' An Integer variable given by reference to a Long parameter: a copy written back, the
' variable unchanged when the callee does not write it, and changed when it does.
Function Look(n As Long) As Long
 Look = n * 2
End Function
Sub Bump(n As Long)
 n = n + 1000
End Sub
Function T() As String
 Dim v As Integer, i As Long, s As Long
 For i = 1 To 3
  v = i
  s = s + Look(v)
  Bump v
  s = s + v
 Next i
 T = s & " " & v
End Function
' expect: 3018 1003

' The copy's write-back beyond the Integer range fails on the call's line.
Sub Bump(n As Long)
 n = n + 1000
End Sub
Function T() As Long
 Dim v As Integer, i As Long
 For i = 1 To 40
  Bump v
 Next i
 T = v
End Function
' error: verflow @7

' The variable given as a copy and by reference besides: the copy's write-back comes last.
Sub Pair(a As Long, b As Integer)
 b = b + 5
 a = a + 1
End Sub
Sub Keep(a As Long, b As Integer)
 b = b + 5 + a - a
End Sub
Function T() As String
 Dim v As Integer, w As Integer, i As Long
 For i = 1 To 2
  Pair v, v
  Keep w, w
 Next i
 T = v & " " & w
End Function
' expect: 2 0

' A Double variable given by reference to a Long parameter is rounded, and written back so.
Function Look(n As Long) As Long
 Look = n * 2
End Function
Function T() As String
 Dim d As Double, i As Long, s As Long
 For i = 1 To 1
  d = 2.5
  s = Look(d)
 Next i
 T = s & " " & d
End Function
' expect: 4 2

' A Static given by reference as a copy to a recursive call that changes it: the copy's
' write-back comes after the change.
Function Tick(k As Long, ByVal depth As Long) As Long
 Static s As Integer
 Dim i As Long
 If depth = 0 Then
  s = s + 10
  Tick = k
 Else
  For i = 1 To 2
   Tick = Tick(s, 0) * 100 + s
  Next i
 End If
End Function
Function T() As String
 T = Tick(0, 1) & " " & Tick(7, 0)
End Function
' expect: 0 7
