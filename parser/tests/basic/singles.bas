' Singles in loops (where the typed code computes them): every result rounded to a Single
' as the general rules round it, mixed with Integers, Longs and Doubles, conversions both
' ways, Int, Fix, Abs and Sgn, arrays of one and two dimensions, and the errors with
' their lines.

' Sums that a Double would keep exact, shown through a Double (every digit of the Single).
Function T() As String
 Dim s As Single, p As Single, d As Double, i As Long, x As Double, y As Double
 p = 1
 For i = 1 To 1000
  s = s + 0.1
  p = p * 1.0001
 Next i
 x = s
 y = p
 d = s * 3
 T = x & "|" & y & "|" & d & "|" & s & "|" & p
End Function
' expect: 99.9990463256836|1.10516500473022|299.997131347656|99.99905|1.105165

' The type of each mix: Single with Integer or Long stays Single, with a Double it is a
' Double; Long / Long is a Double, Single / Long a Single.
Function T() As String
 Dim s As Single, k As Long, n As Integer, d As Double, r As String, i As Long
 For i = 1 To 2
  s = 1 / 3
  k = 7 + i
  n = 3
  d = s * k
  r = r & d & ","
  d = s * n - 1
  r = r & d & ","
  d = s * 0.5
  r = r & d & ","
  d = k / n
  r = r & d & ","
  d = s / k
  r = r & d & ","
  d = (s + k) / (s - n)
  r = r & d & ";"
 Next i
 T = r
End Function
' expect: 2.66666674613953,0,0.16666667163372,2.66666666666667,0.0416666679084301,-3.12499976158142;3,0,0.16666667163372,3,0.0370370373129845,-3.49999976158142;

' Comparisons: a Single against the Double literal it was made from, and against Longs.
Function T() As String
 Dim s As Single, i As Long, r As String
 For i = 1 To 3
  s = i / 10
  If s = i / 10 Then r = r & "=" Else r = r & "<>"
  If s > 0.2 Then r = r & "g"
  If s * 10 = i Then r = r & "k"
  If s <= i Then r = r & "l"
 Next i
 T = r
End Function
' expect: <>kl<>gkl<>gkl

' Conversions: a Single into a Long or an Integer rounds half to even; a Long into a
' Single rounds to 24 bits; Int, Fix, Abs and Sgn keep or give their types.
Function T() As String
 Dim s As Single, k As Long, n As Integer, i As Long, r As String, d As Double
 For i = -3 To 3
  s = i + 0.5
  k = s
  n = s * 2 + 0.25
  r = r & k & "," & n & "," & Int(s) & "," & Fix(s) & "," & Abs(s) & "," & Sgn(s) & ";"
 Next i
 For i = 16777215 To 16777219
  s = i
  d = s
  r = r & d & " "
 Next i
 T = r
End Function
' expect: -2,-5,-3,-2,2.5,-1;-2,-3,-2,-1,1.5,-1;0,-1,-1,0,0.5,-1;0,1,0,0,0.5,1;2,3,1,1,1.5,1;2,5,2,2,2.5,1;4,7,3,3,3.5,1;16777215 16777216 16777216 16777218 16777220 

' Arrays of Singles: one and two dimensions, read and written, a Double stored into an
' element rounded to a Single.
Function T() As String
 Dim a(1 To 5) As Single, m(0 To 2, 1 To 3) As Single, i As Long, j As Long, d As Double, s As Single
 For i = 1 To 5
  a(i) = i / 7
 Next i
 For i = 0 To 2
  For j = 1 To 3
   m(i, j) = a(i + j) * 3 + m(i, j)
   s = s + m(i, j)
  Next j
 Next i
 d = s
 T = d & "|" & m(2, 3) & "|" & a(5)
End Function
' expect: 11.5714282989502|2.142857|0.7142857

' A Single local given by reference, and a Static one.
Sub Halve(x As Single)
 x = x / 2
End Sub

Function T() As String
 Static z As Single
 Dim s As Single, i As Long, d As Double
 s = 1000
 For i = 1 To 5
  Halve s
  z = z + s
 Next i
 d = z
 T = s & "|" & d
End Function
' expect: 31.25|968.75

Function T() As Single
 Dim s As Single, i As Long
 s = 1E+30
 For i = 1 To 3
  s = s * 1E+5
 Next i
 T = s
End Function
' error: Floating-point overflow. @5

Function T() As Single
 Dim s As Single, d As Double, i As Long
 d = 1E+30
 For i = 1 To 3
  d = d * 1E+5
  s = d
 Next i
 T = s
End Function
' error: Floating-point overflow. @6

Function T() As Integer
 Dim s As Single, n As Integer, i As Long
 s = 32000
 For i = 1 To 3
  s = s + 500
  n = s
 Next i
 T = n
End Function
' error: Overflow: the result does not fit its type. @6

Function T() As Single
 Dim m(1 To 2, 1 To 2) As Single, i As Long
 For i = 1 To 3
  m(1, i) = i
 Next i
 T = m(1, 1)
End Function
' error: out of range @4

Function T() As Single
 Dim a(1 To 2) As Single, i As Long, s As Single
 For i = 2 To 0 Step -1
  s = s + a(i)
 Next i
 T = s
End Function
' error: out of range @4

' Singles given to procedures and given back: by value and by reference, a Single to a
' Double parameter, a Long and a Double to a Single parameter (rounded), a Single result
' added up, recursion.
Function Scale(x As Single, ByVal k As Single) As Single
 Scale = x * k + 0.1
End Function

Sub Bump(x As Single, ByVal d As Double)
 x = x + d
End Sub

Function Widen(ByVal d As Double) As Double
 Widen = d * 2
End Function

Function Half(ByVal n As Long) As Single
 If n <= 0 Then
  Half = 1
 Else
  Half = Half(n - 1) / 3
 End If
End Function

Function T() As String
 Dim s As Single, t2 As Single, i As Long, d As Double, w As Double, big As Long
 big = 16777217
 For i = 1 To 4
  s = Scale(s, 1.5)
  Bump t2, 0.1
  w = w + Widen(s)
  d = Scale(big, 1) + Scale(0.3, i)
 Next i
 T = s & "|" & t2 & "|" & w & "|" & d & "|" & Half(5)
End Function
' expect: 0.8125|0.4|3.2749999910593|16777218|0.004115226

Function Narrow(ByVal x As Single) As Single
 Narrow = x
End Function

Function T() As Single
 Dim d As Double, i As Long, s As Single
 d = 1E+36
 For i = 1 To 4
  d = d * 100
  s = s + Narrow(d)
 Next i
 T = s
End Function
' error: Floating-point overflow. @10

' Integer division, Mod and And of Singles (rounded to Longs first), Select Case over a
' Single, a Do loop on a Single condition, and Singles as text.

Function T() As String
 Dim s As Single, i As Long, r As String, n As Long, w As Single
 For i = 1 To 6
  s = i * 1.25
  r = r & (s \ 2) & (s Mod 3) & (s And 6)
  Select Case s
   Case 2.5
    r = r & "a"
   Case Is > 6.5
    r = r & "b"
   Case 3 To 5
    r = r & "c"
  End Select
  r = r & ";"
 Next i
 s = 0
 w = 0.3
 Do While s < 2
  s = s + w
  n = n + 1
 Loop
 T = r & n & "|" & s & "|" & (s - 2) & "|" & -s
End Function
' expect: 010;122a;214c;224c;306;420b;7|2.1|0.0999999|-2.1

' Single data members: held in a loop, stored by a Sub called from one, read through an
' object variable; a Double stored into one is rounded, and one past the range overflows.
Dim px As Single, py As Single
Sub Move(ByVal dx As Single)
 px = px + dx
 py = py * 1.0001 + px / 3
End Sub
Function T() As String
 Dim i As Long, o As Object, d As Double, e As Double
 Set o = Me
 px = 0
 py = 1
 For i = 1 To 200
  Move 0.1
  o.Move 0.2
  d = d + px
 Next i
 For i = 1 To 3
  px = px + 0.7
 Next i
 e = py
 T = px & "|" & e & "|" & d & "|" & o.px
End Function
' expect: 62.09999|4061.51196289062|6030.0042860508|62.09999

Dim pz As Single
Function T() As String
 Dim i As Long, d As Double
 d = 1E+37
 For i = 1 To 5
  d = d * 10
  pz = d
 Next i
 T = pz
End Function
' error: Floating-point overflow. @7
