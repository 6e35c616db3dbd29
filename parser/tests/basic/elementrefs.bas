' Elements given by reference to procedures that write their parameters: copies written
' back after the call, in the order of the arguments, to the element the index names after
' the call.

' A bubble sort through a Swap of two elements.
Sub Swap(x As Long, y As Long)
 Dim t As Long
 t = x
 x = y
 y = t
End Sub
Function T() As String
 Dim a(1 To 50) As Long, i As Long, j As Long, seed As Long, s As String
 seed = 7
 For i = 1 To 50
  seed = (seed * 1103 + 12345) Mod 997
  a(i) = seed
 Next i
 For i = 1 To 49
  For j = 1 To 50 - i
   If a(j) > a(j + 1) Then Swap a(j), a(j + 1)
  Next j
 Next i
 For i = 1 To 50 Step 7
  s = s & a(i) & "."
 Next i
 T = s
End Function
' expect: 15.120.260.477.661.748.889.975.

' One element given twice: the second copy is written back last.
Sub Two(x As Long, y As Long)
 x = 1
 y = 2
End Sub
Function T() As String
 Dim a(1 To 3) As Long, i As Long
 For i = 1 To 3
  Two a(i), a(i)
 Next i
 For i = 2 To 2
  Two a(i), a(i - 1)
 Next i
 T = a(1) & a(2) & a(3)
End Function
' expect: 212

' The index's variable given by reference too: the copy goes to the element the index
' names after the call.
Sub Shift(x As Long, k As Long)
 x = 100
 k = k + 1
End Sub
Function T() As String
 Dim a(1 To 5) As Long, j As Long, i As Long
 j = 1
 For i = 1 To 2
  Shift a(j), j
 Next i
 T = a(1) & " " & a(2) & " " & a(3) & " " & j
End Function
' expect: 0 100 100 3

' Doubles, Integers and two dimensions; a Function given an element in an expression.
Sub Halve(d As Double, n As Integer)
 d = d / 2
 n = n * 3
End Sub
Function Inc(x As Long) As Long
 x = x + 1
 Inc = x * 10
End Function
Function T() As String
 Dim d(1 To 2) As Double, n(0 To 1) As Integer, m(1 To 2, 1 To 2) As Long, i As Long, s As Long
 d(1) = 5
 d(2) = 7
 n(0) = 2
 n(1) = 3
 For i = 1 To 2
  Halve d(i), n(i - 1)
  s = s + Inc(m(i, 3 - i)) + Inc(m(i, 3 - i))
 Next i
 T = d(1) & " " & d(2) & " " & n(0) & " " & n(1) & " " & m(1, 2) & m(2, 1) & m(1, 1) & " " & s
End Function
' expect: 2.5 3.5 6 9 220 60

' An element of another type than the parameter: the general path's copy and write-back.
Function Inc(x As Long) As Long
 x = x + 1
 Inc = x * 10
End Function
Function T() As String
 Dim n(1 To 2) As Integer, i As Long, s As Long
 For i = 1 To 2
  n(i) = i * 5
  s = s + Inc(n(i))
 Next i
 T = s & " " & n(1) & " " & n(2)
End Function
' expect: 170 6 11

' An Integer element made too large by the callee: the overflow of its own line.
Sub Grow(n As Integer)
 n = n * 1000
End Sub
Function T() As Long
 Dim n(1 To 2) As Integer, i As Long
 n(1) = 40
 For i = 1 To 2
  Grow n(1)
 Next i
 T = n(1)
End Function
' error: verflow @2

' A callee that fails after writing its parameter leaves the element as it was.
Sub Spoil(x As Long, ByVal d As Long)
 x = 99
 x = x \ d
End Sub
Function T() As Long
 Dim a(1 To 2) As Long, i As Long
 For i = 1 To 2
  Spoil a(i), 2 - i
 Next i
 T = a(1)
End Function
' error: 32706 @3

' Callees whose frames are made while they run (a long loop polls; a statement run as a
' tree): the copies they leave are written back as well.
Sub Count(x As Long, ByVal n As Long)
 Dim k As Long
 For k = 1 To n
  x = x + 1
 Next k
End Sub
Sub Store(x As Long, ByVal v As Long)
 Dim w() As Long
 ReDim w(1 To 2)
 w(2) = v
 x = x + w(2)
End Sub
Function T() As String
 Dim a(1 To 2) As Long, i As Long
 For i = 1 To 2
  Count a(i), 300000
  Store a(i), i * 7
 Next i
 T = a(1) & " " & a(2)
End Function
' expect: 300007 300014

' A callee left from a statement run as a tree (a With block): the copy written back is
' the one that statement left.
Dim k As Long
Sub Pick(x As Long, ByVal n As Long)
 x = 1
 With Me
  .k = n
  x = 7 + n
  If n > 1 Then Exit Sub
 End With
 x = 2
End Sub
Function T() As String
 Dim a(1 To 3) As Long, i As Long
 For i = 1 To 3
  Pick a(i), i
 Next i
 T = a(1) & " " & a(2) & " " & a(3) & " " & k
End Function
' expect: 2 9 10 3
