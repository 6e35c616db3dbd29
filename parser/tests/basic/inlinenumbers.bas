' Subs and Functions whose body is a few assignments of numbers, compiled in place of
' their calls in loops: locals given by reference written back after a Sub's body,
' elements written back in the order of the arguments, value parameters and locals of the
' callee of their own, a Function's value, and every case the general path has another
' meaning for left to it.

' A local given by reference and written, a value parameter written (a copy), a local of
' the callee read before it is written (0 at every call), a parenthesised argument (a copy).
Sub Acc(total As Long, ByVal x As Long)
 Dim k As Long
 k = k + 1
 x = x * 2
 total = total + x + k
End Sub
Sub Both(x As Long, y As Long)
 x = x + 1
 y = y * 10
End Sub
Function T() As String
 Dim c As Long, i As Long, x As Long, u As Long, v As Long
 For i = 1 To 10
  x = i
  Acc c, x
  u = 1
  v = 1
  Both u, (v)
 Next i
 T = c & " " & x & " " & u & " " & v
End Function
' expect: 120 10 2 1

' The same local given twice, or read by another argument: the parameters are one
' variable (the general path's aliases).
Sub Both(x As Long, y As Long)
 x = x + 1
 y = y * 10
End Sub
Sub Add(x As Long, ByVal y As Long)
 x = x + y
 x = x * 2
End Sub
Dim a(1 To 3) As Long
Function T() As String
 Dim c As Long, u As Long, i As Long, j As Long
 For i = 1 To 2
  c = 1
  Both c, c
  u = 3
  Add u, u + 1
  j = 2
  Add j, a(j)
 Next i
 T = c & " " & u & " " & j
End Function
' expect: 20 14 4

' Every type, converted as the general path converts: an Integer result checked, a Single
' rounded, a Long made a Double, a Double rounded half to even into a Long, Int and IIf.
Sub Mix(n As Integer, f As Single, d As Double, ByVal l As Long, r As Long)
 n = n + l
 f = f / 3
 d = d + l / 4
 r = d * 2 + IIf(l > 2, 1, 0)
 d = Int(d)
End Sub
Function T() As String
 Dim n As Integer, f As Single, d As Double, r As Long, i As Long, s As String
 For i = 1 To 3
  f = i
  Mix n, f, d, i, r
  s = s & n & ";" & f & ";" & d & ";" & r & "|"
 Next i
 T = s
End Function
' expect: 1;0.3333333;0;0|3;0.6666667;0;1|6;1;0;2|

' Overflow in the body: the error is the callee's line, as the general path raises it.
Sub Grow(n As Integer, ByVal by As Long)
 Dim k As Long
 k = by * 1000
 n = n + k
End Sub
Function T() As Long
 Dim n As Integer, i As Long
 For i = 1 To 40
  Grow n, i
 Next i
 T = n
End Function
' error: verflow @4

' An argument converted to its parameter's type fails on the call's line.
Sub Take(n As Integer, r As Long)
 r = r + n
End Sub
Function T() As Long
 Dim i As Long, r As Long
 For i = 32760 To 32770
  Take i * 1, r
 Next i
 T = r
End Function
' error: verflow @7

' A failure after the body wrote its parameter: the variable keeps the write, as it does
' when the parameter is the variable itself.
Sub Spoil(x As Long, ByVal d As Long)
 x = x + 5
 x = x \ d
End Sub
Function T() As Long
 Dim c As Long, i As Long
 Try
  For i = 1 To 2
   Spoil c, 2 - i
  Next i
 Catch
 End Try
 T = c
End Function
' expect: 10

' A member given by reference stays with the general path; a Static and a parameter of
' the caller held in registers are written back as locals are.
Dim m As Long
Sub Twice(x As Long)
 x = x * 2
End Sub
Sub Pass(x As Long)
 Dim i As Long
 For i = 1 To 2
  Twice x
 Next i
End Sub
Function T() As String
 Static s As Long
 Dim i As Long, l As Long
 m = 1
 s = 1
 l = 1
 For i = 1 To 3
  Twice m
  Twice s
  Pass l
 Next i
 T = m & " " & s & " " & l
End Function
' expect: 8 8 64

' Through Me and an object variable.
Sub Bump(x As Long)
 x = x + 1
End Sub
Function T() As String
 Dim o As Object, i As Long, c As Long
 Set o = Me
 For i = 1 To 3
  Me.Bump c
  o.Bump c
  Bump c
 Next i
 T = c
End Function
' expect: 9

' Deep recursion whose every level calls a Sub compiled in place ends in "Out of stack
' space" at that call, as the general path's would.
Sub Inc(x As Long)
 x = x + 1
End Sub
Sub Down(ByVal n As Long)
 Dim i As Long, c As Long
 For i = 1 To 1
  Inc c
 Next i
 Down n + 1
End Sub
Function T() As String
 Down 0
End Function
' error: Out of stack space @7

' Functions in expressions: a square, a distance (a Function of them, called in the loop),
' IIf, nested calls, a result never assigned (0) or read before it is assigned, a value
' parameter written, a copy given by reference (a parenthesised argument), an Integer.
Function Sq(ByVal x As Double) As Double
 Sq = x * x
End Function
Function Dist(ByVal x As Double, ByVal y As Double) As Double
 Dist = Sqr(Sq(x) + Sq(y))
End Function
Function Larger(ByVal a As Long, ByVal b As Long) As Long
 Larger = IIf(a > b, a, b)
End Function
Function Nothing0(ByVal a As Long) As Long
 a = a + 1
End Function
Function Twice(n As Long) As Long
 Dim k As Long
 k = n
 n = n * 2
 Twice = Twice + n + k
End Function
Function Half(ByVal n As Integer) As Integer
 Half = n \ 2
End Function
Function T() As String
 Dim i As Long, s As Double, m As Long, z As Long, w As Long, h As Long
 For i = 1 To 4
  s = s + Dist(i, i + 1) + Sq(Sq(i))
  m = m + Larger(i * 3, 7) + Nothing0(i)
  z = (i)
  w = w + Twice((z)) + z
  h = h + Half(i * 5)
 Next i
 T = Int(s * 1000) & " " & m & " " & w & " " & h
End Function
' expect: 371244 35 40 24

' A Function given a variable by reference that it writes is called (the variable changes
' where the call is, between what is read before and after it).
Function Bump(n As Long) As Long
 n = n + 1
 Bump = n * 10
End Function
Function T() As String
 Dim i As Long, x As Long, y As Long, s As String
 For i = 1 To 2
  x = 1
  y = Bump(x) + x
  s = s & y & " "
  x = 1
  y = x + Bump(x)
  s = s & y & " "
 Next i
 T = s & x
End Function
' expect: 22 21 22 21 2

' A constant given to a parameter the body writes, in a statement whose constants are
' pooled: what reads the parameter after the write reads the new value.
Function Next2(ByVal d As Double) As Double
 d = d + 1
 Next2 = d * 2
End Function
Function T() As Double
 Dim i As Long, s As Double
 For i = 1 To 3
  s = s + Next2(3)
 Next i
 T = s
End Function
' expect: 24

' Errors in a Function's body come from its lines: an Integer overflow, a division by zero.
Function Big(ByVal n As Integer) As Integer
 Dim k As Integer
 k = n * 2
 Big = k
End Function
Function T() As Long
 Dim i As Long, s As Long
 For i = 16380 To 16390
  s = s + Big(i)
 Next i
 T = s
End Function
' error: verflow @3

Function Ratio(ByVal a As Long, ByVal b As Long) As Long
 Ratio = a \ b
End Function
Function T() As Long
 Dim i As Long, s As Long
 For i = 3 To -1 Step -1
  s = s + Ratio(12, i)
 Next i
 T = s
End Function
' error: 32706 @2

' Through an object variable, and as a condition and a For's end.
Function Sq(ByVal x As Long) As Long
 Sq = x * x
End Function
Function T() As String
 Dim o As Object, i As Long, j As Long, s As Long, c As Long
 Set o = Me
 For i = 1 To 5
  s = s + o.Sq(i) + Me.Sq(i)
  If Sq(i) > 10 Then c = c + 1
  For j = 1 To Sq(i)
   c = c + 1
  Next j
 Next i
 T = s & " " & c
End Function
' expect: 110 57

' Deep recursion whose every level calls a Function compiled in place ends in "Out of
' stack space" at that call, as the general path's would.
Function Inc(ByVal x As Long) As Long
 Inc = x + 1
End Function
Sub Down(ByVal n As Long)
 Dim i As Long, c As Long
 For i = 1 To 1
  c = Inc(c)
 Next i
 Down n + 1
End Sub
Function T() As String
 Down 0
End Function
' error: Out of stack space @7

' Subs writing data members of the object called: by name, through Me and an object
' variable, a Function reading one, and in a loop that makes a call besides (the members
' then stay in their cells: one is stored last, two leave the call to the general path).
Dim total As Long, other As Long
Sub Add(n As Long)
 total = total + n
End Sub
Sub Both(ByVal n As Long)
 total = total + n
 other = other - n
End Sub
Function Total3() As Long
 Total3 = total * 3
End Function
Function Slow(ByVal n As Long) As Long
 If n > 2 Then n = 2
 Slow = n
End Function
Function T() As String
 Dim o As Object, i As Long, s As Long
 Set o = Me
 For i = 1 To 4
  Add i
  Me.Add 10
  o.Add 100
  s = s + Total3()
 Next i
 For i = 1 To 3
  Both Slow(i)
  Add Slow(i)
 Next i
 T = total & " " & other & " " & s
End Function
' expect: 460 -5 3360

' A member given by reference to a Sub that writes it: the copy written back after the call
' is what the member keeps (the general path's).
Dim total As Long
Sub Add(n As Long)
 total = total + n
End Sub
Function T() As String
 Dim i As Long, s As Long
 total = 5
 For i = 1 To 2
  Add total
  s = s * 10 + total
 Next i
 T = s & " " & total
End Function
' expect: 55 5

' A value parameter given a member that the body writes first reads it as it was when the
' call began.
Dim total As Long, other As Long
Sub Reset(ByVal v As Long)
 total = 1
 other = v
End Sub
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 2
  total = 6 + i
  Reset total
  s = s * 10 + other
 Next i
 T = s & " " & total
End Function
' expect: 78 1

' A failure after a member was written: the member keeps the write, as it does when the
' body writes the member itself.
Dim total As Long
Sub Spoil(ByVal d As Long)
 total = total + 5
 total = total \ d
End Sub
Function T() As Long
 Dim i As Long
 Try
  For i = 1 To 2
   Spoil 2 - i
  Next i
 Catch
 End Try
 T = total
End Function
' expect: 10

' Constants a body writes to the caller's local, a Double and a data member: the next
' statements read them.
Dim m As Long
Sub SetOne(x As Long, d As Double)
 x = 1
 d = 2
End Sub
Sub SetM()
 m = 3
End Sub
Function T() As Double
 Dim i As Long, c As Long, d As Double, s As Double
 For i = 1 To 3
  c = 5
  d = 0.5
  SetOne c, d
  m = 7
  SetM
  s = s + c + d + m
 Next i
 T = s
End Function
' expect: 18

' Bodies with an If: every branch is computed and the one whose condition holds gives the
' values (If/Else, an ElseIf chain, no Else, one line, a Double condition, a local set in a
' branch only: 0 otherwise).
Function Larger(ByVal a As Long, ByVal b As Long) As Long
 If a > b Then
  Larger = a
 Else
  Larger = b
 End If
End Function
Function Clamp(ByVal x As Double, ByVal lo As Double, ByVal hi As Double) As Double
 If x < lo Then
  Clamp = lo
 ElseIf x > hi Then
  Clamp = hi
 Else
  Clamp = x
 End If
End Function
Sub Keep(best As Long, ByVal x As Long)
 If x > best Then best = x
End Sub
Function Flag(ByVal d As Double) As Long
 Dim k As Long
 If d Then k = 1 Else Flag = 5
 Flag = Flag + k * 10
End Function
Function T() As String
 Dim i As Long, s As Long, c As Double, b As Long, f As String
 b = -1
 For i = 1 To 6
  s = s + Larger(i * 2, 7)
  c = c + Clamp(i * 1.5, 3, 7)
  Keep b, (i * 5) Mod 13
  f = f & Flag((i Mod 3) / 2)
 Next i
 T = s & " " & c & " " & b & " " & f
End Function
' expect: 51 30.5 12 1010510105

' A branch that would fail when its condition does not hold (a division the If guards, an
' overflow): the general path decides.
Function Ratio(ByVal n As Long, ByVal d As Long) As Long
 If d <> 0 Then
  Ratio = n \ d
 Else
  Ratio = 0
 End If
End Function
Function Scale(ByVal x As Long) As Long
 If x > 1000 Then
  Scale = x
 Else
  Scale = x * 1000000
 End If
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = -2 To 2
  s = s + Ratio(60, i) + Scale(i * 1000 + 1500)
 Next i
 T = s
End Function
' expect: 7500

' An overflow in the branch that runs comes from its line.
Function Scale(ByVal x As Long) As Long
 If x > 1000 Then
  Scale = x * 10000000
 Else
  Scale = x
 End If
End Function
Function T() As Long
 Dim i As Long, s As Long
 For i = 998 To 1003
  s = s + Scale(i)
 Next i
 T = s
End Function
' error: verflow @3

' Branches that read what they or another branch write, and elements written back after
' an If.
Sub Order(x As Long, y As Long)
 Dim t As Long
 If x > y Then
  t = x
  x = y
  y = t
 End If
End Sub
Sub Shift(a As Long, b As Long, ByVal c As Long)
 If c > 0 Then
  a = b
  b = 0
 ElseIf c < 0 Then
  b = a
  a = 0
 End If
 a = a + 1
End Sub
Function T() As String
 Dim v(1 To 4) As Long, i As Long, p As Long, q As Long, s As String
 v(1) = 9: v(2) = 3: v(3) = 7: v(4) = 1
 For i = 1 To 3
  Order v(i), v(i + 1)
 Next i
 For i = -1 To 1
  p = 10: q = 20
  Shift p, q, i
  s = s & "|" & p & "," & q
 Next i
 T = v(1) & v(2) & v(3) & v(4) & s
End Function
' expect: 3719|1,10|11,20|21,0

' A product a body assigns, then a sum of it: the product stays in the variable (a data
' member, a Static, a local of the callee) as well as in the sum.
Dim pm As Double
Sub ProdM(k As Long)
 pm = (10 + pm) * (k * 3.25)
 k = pm + 0
End Sub
Sub ProdS(k As Long, r As Double)
 Static ps As Double
 ps = (1 + ps) * (k * 0.5)
 r = ps + 0.25
 k = k + 1
End Sub
Sub ProdL(k As Long, r As Double)
 Dim p As Double
 p = k * 1.5
 r = 2 + p
 r = r + p
End Sub
Function T() As String
 Dim d As Long, e As Long, f As Long, i As Long, r As Double, q As Double
 d = 4: e = 2: f = 3
 For i = 1 To 2
  ProdM d
  ProdS e, r
  ProdL f, q
 Next i
 T = d & " " & pm & " " & e & " " & r & " " & q
End Function
' expect: 59150 59150 4 3.25 11
