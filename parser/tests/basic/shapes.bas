' The same computations in several ordinary shapes: by-reference parameters given
' variables, calls nested in arguments, members given by reference, two-dimensional arrays
' and Doubles in typed code, with their results and errors.

' Takeuchi's function with by-reference parameters given its own parameters and calls.
Function Tak(x As Long, y As Long, z As Long) As Long
 If y < x Then
  Tak = Tak(Tak(x - 1, y, z), Tak(y - 1, z, x), Tak(z - 1, x, y))
 Else
  Tak = z
 End If
End Function
Function T() As String
 Dim a As Long, b As Long, c As Long, i As Long, s As Long
 For i = 1 To 3
  a = 12 + i
  b = 8
  c = 4
  s = s + Tak(a, b, c)
 Next i
 T = s & " " & a & " " & b & " " & c
End Function
' expect: 21 15 8 4

' A parameter the callee never writes, given the variable another parameter writes: the
' write is seen through both names.
Function Both(a As Long, b As Long) As Long
 b = b + 10
 Both = a
End Function
Function T() As String
 Dim v As Long, i As Long, s As Long
 For i = 1 To 2
  v = i
  s = s + Both(v, v)
 Next i
 T = s & " " & v
End Function
' expect: 23 12

' A recursion that writes one parameter and passes the other on by reference: the outer
' frame sees the inner write (it aliases the same variable).
Function Walk(n As Long, acc As Long) As Long
 If n > 0 Then
  acc = acc + n
  Walk = Walk(n - 1, acc)
 Else
  Walk = acc
 End If
End Function
Function T() As String
 Dim n As Long, acc As Long, i As Long, r As Long
 For i = 1 To 2
  n = 4
  r = r + Walk(n, acc)
 Next i
 T = r & " " & acc & " " & n
End Function
' expect: 30 20 4

' A read-only parameter given a Static of the recursing Function, which the Function
' itself changes afterwards: the parameter is the Static (one variable), and reads what
' was written to it.
Function Twist(k As Long, d As Long) As Long
 Static s As Long
 If d = 0 Then
  s = 5
  Twist = Twist(s, 1)
 Else
  s = s + 1
  Twist = k * 100 + s
 End If
End Function
Function T() As String
 Dim i As Long, r As Long, z As Long
 For i = 1 To 1
  r = Twist(z, 0)
 Next i
 T = r
End Function
' expect: 606

' The same through a loop of the recursing Sub, and through another procedure that calls
' back the one whose Static it was given.
Sub Spin(k As Long, d As Long, out As Long)
 Static s As Long
 Dim i As Long
 If d = 0 Then
  s = 1
  Spin s, 1, out
 Else
  For i = 1 To 3
   s = s * 2
   out = out * 10 + k
  Next i
 End If
End Sub
Function Back(k As Long) As Long
 Dim before As Long
 before = k
 Bump 1
 Back = before * 100 + k
End Function
Function Bump(d As Long) As Long
 Static s As Long
 If d = 0 Then
  s = 3
  Bump = Back(s)
 Else
  s = s + 4
 End If
End Function
Function T() As String
 Dim i As Long, out As Long, r As Long
 For i = 1 To 2
  out = 0
  Spin 0, 0, out
  r = Bump(0)
 Next i
 T = out & " " & r
End Function
' expect: 248 307

' A member given by reference to a Function that only computes, and to one that changes the
' member: the value the member had is written back after the call.
Dim total As Long
Function Plus(t As Long, n As Long) As Long
 Plus = t + n
End Function
Function Reset(t As Long) As Long
 total = 100
 Reset = t
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 10
  total = Plus(total, i)
 Next i
 s = total
 For i = 1 To 2
  s = s + Reset(total)
 Next i
 T = s & " " & total
End Function
' expect: 165 55

' Calls nested in the arguments of calls, with three and four parameters, and an element
' given by reference.
Function Mix3(a As Long, b As Long, c As Long) As Long
 Mix3 = a * 100 + b * 10 + c
End Function
Function Sum4(a As Long, b As Long, c As Long, d As Long) As Long
 Sum4 = a + b + c + d
End Function
Function T() As String
 Dim i As Long, s As Long, e(1 To 3) As Long
 For i = 1 To 3
  e(i) = i * 2
  s = s + Sum4(Mix3(i, e(i), 1), Mix3(1, 2, i), e(i), i)
 Next i
 T = s
End Function
' expect: 1107

' Two-dimensional arrays of each number type, read and written in loops.
Function T() As String
 Dim a(1 To 3, 0 To 4) As Long, b(2, 3) As Integer, c(-1 To 1, 1 To 2) As Double
 Dim i As Long, j As Long, s As Long, d As Double
 For i = 1 To 3
  For j = 0 To 4
   a(i, j) = i * 10 + j
  Next j
 Next i
 For i = 0 To 2
  For j = 0 To 3
   b(i, j) = a(i + 1, j) - 1
   s = s + b(i, j)
  Next j
 Next i
 For i = -1 To 1
  For j = 1 To 2
   c(i, j) = i + j / 4
   d = d + c(i, j) * a(2, j)
  Next j
 Next i
 T = s & " " & a(3, 4) & " " & b(2, 3) & " " & d
End Function
' expect: 246 34 32 48.75

' A subscript out of range in the first dimension of a typed read.
Function T() As Long
 Dim a(1 To 3, 1 To 4) As Long, i As Long, s As Long
 For i = 1 To 4
  s = s + a(i, 1)
 Next i
 T = s
End Function
' error: 32736 @4

' A subscript out of range in the second dimension of a typed store.
Function T() As Long
 Dim a(1 To 3, 1 To 4) As Double, i As Long
 For i = 1 To 5
  a(2, i) = i
 Next i
 T = 1
End Function
' error: 32736 @4

' An Integer element stored from a Long beyond its range.
Function T() As Long
 Dim a(2, 2) As Integer, i As Long
 For i = 1 To 2
  a(i, i) = i * 20000
 Next i
 T = 1
End Function
' error: verflow @4

' The wrong number of indexes goes to the tree and its error.
Function T() As Long
 Dim a(2, 2) As Long, i As Long
 For i = 1 To 2
  a(i) = 1
 Next i
 T = 1
End Function
' error: dimensions @4

' A matrix kept in one dimension, indexed by row and column arithmetic of every usual
' shape, Long and Integer: the same elements as the plain index.
Function T() As String
 Dim a(0 To 29) As Long, i As Long, j As Long, s As Long, v As Long, u As Long
 Dim n As Integer, m As Integer
 For i = 1 To 5
  For j = 1 To 6
   a((i - 1) * 6 + j - 1) = i * 10 + j
  Next j
 Next i
 For i = 1 To 5
  For j = 1 To 6
   s = s + a(6 * (i - 1) + j - 1) - a(i * 6 + j - 7) + a((i - 1) * 6 + (j - 1))
   v = v + a(j + (i - 1) * 6 - 1) * 0 + (i + 1) * 3 + (i + j - 2)
  Next j
 Next i
 For n = 1 To 5
  m = (n - 1) * 6 + 2
  u = u + a(m) + a((n - 1) * 6 + 3)
 Next n
 T = s & " " & v & " " & u & " " & a(4 * 6 + 5)
End Function
' expect: 1005 495 335 56

' A step of the index arithmetic that overflows fails on its line, even when the steps
' after it would bring the value back in range.
Function T() As Long
 Dim a(0 To 999) As Long, i As Long
 For i = 1 To 999
  a((i + 2147483000) * 1 - 2147483000) = i
 Next i
 T = a(1)
End Function
' error: verflow @4

Function T() As Long
 Dim i As Long, j As Long, s As Long
 j = -1000000000
 For i = 1 To 3
  s = (i - 1) * 1073741824 + j - 1000
 Next i
 T = s
End Function
' error: verflow @5

' An index made by the arithmetic past the end fails on its line.
Function T() As Double
 Dim a(0 To 15) As Double, i As Long, j As Long, s As Double
 For i = 1 To 5
  For j = 1 To 4
   s = s + a((i - 1) * 4 + j - 1)
  Next j
 Next i
 T = s
End Function
' error: 32736 @5

' Doubles: Int, Fix, Abs, Sqr and Sgn, and Doubles given to Longs and Integers (rounded half
' to even) and to Mod and \ (rounded first).
Function T() As String
 Dim x As Double, k As Long, n As Integer, s As String, i As Long
 For i = 1 To 1
  x = -7.5
  s = Int(x) & " " & Fix(x) & " " & Abs(x) & " " & Sgn(x) & " " & Sqr(Abs(x) * 2 - 6)
  k = 2.5
  n = 3.5
  s = s & " " & k & " " & n & " " & (7.5 Mod 3) & " " & (x \ 2) & " " & Abs(-3) & " " & Int(7)
 Next i
 T = s
End Function
' expect: -8 -7 7.5 -1 3 2 4 2 -4 3 7

' Sqr of a negative number fails on its line.
Function T() As Double
 Dim x As Double, i As Long
 For i = 1 To 3
  x = Sqr(2 - i)
 Next i
 T = x
End Function
' error: @4

' Abs of the smallest Long overflows.
Function T() As Long
 Dim k As Long, i As Long
 k = -2147483647
 For i = 1 To 2
  k = Abs(k - 1)
 Next i
 T = k
End Function
' error: verflow @5

' A Double too large for a Long overflows when stored, and when given to Mod.
Function T() As Long
 Dim x As Double, k As Long, i As Long
 x = 2147483647.25
 For i = 1 To 2
  k = x + i
 Next i
 T = k
End Function
' error: verflow @5

Function T() As Long
 Dim x As Double, k As Long, i As Long
 x = 3E9
 For i = 1 To 2
  k = x Mod 7
 Next i
 T = k
End Function
' error: verflow @5

' Deep recursion ends in "Out of stack space" at the same depth whether the calls are typed
' or go through the general path (a String local in the body).
Dim deepest As Long
Function Down(n As Long) As Long
 deepest = n
 Down = Down(n + 1) + 1
End Function
Function DownSlow(n As Long) As Long
 Dim s As String
 deepest = n
 s = "x"
 DownSlow = DownSlow(n + Len(s)) + 1
End Function
Function T() As String
 Dim fast As Long, i As Long
 For i = 1 To 1
  Try
   fast = Down(0)
  Catch
   fast = deepest
  End Try
 Next i
 Try
  i = DownSlow(0)
 Catch
  i = deepest
 End Try
 T = (fast = i) & " " & (fast > 1000)
End Function
' expect: -1 -1

' Subs called as statements: one adding to a member, one writing its by-reference
' parameter (the caller's variable), a Function whose result is dropped, and "Call".
Dim count As Long
Sub Add(n As Long)
 count = count + n
End Sub
Sub Twice(v As Long)
 v = v * 2
End Sub
Function Bump(v As Long) As Long
 v = v + 1
 Bump = 99
End Function
Function T() As String
 Dim i As Long, v As Long
 v = 1
 For i = 1 To 10
  Add i Mod 3
  If i <= 3 Then Twice v
  Bump v
  Call Add(1)
 Next i
 T = count & " " & v
End Function
' expect: 20 22

' An error in a Sub called as a statement carries the Sub's line, and a Catch in the caller
' takes it.
Sub Divide(a As Long, b As Long)
 a = a \ b
End Sub
Function T() As String
 Dim i As Long, v As Long, s As String
 v = 100
 For i = 2 To 0 Step -1
  Try
   Divide v, i
  Catch
   s = "caught"
  End Try
 Next i
 T = v & " " & s
End Function
' expect: 50 caught

Sub Divide(a As Long, b As Long)
 a = a \ b
End Sub
Function T() As Long
 Dim i As Long, v As Long
 v = 100
 For i = 2 To 0 Step -1
  Divide v, i
 Next i
 T = v
End Function
' error: @2

' Deep recursion of a Sub ends in "Out of stack space" at the same depth typed or not.
Dim level As Long
Sub Deeper(n As Long)
 level = n
 Deeper n + 1
End Sub
Sub DeeperSlow(n As Long)
 Dim s As String
 level = n
 s = "x"
 DeeperSlow n + Len(s)
End Sub
Function T() As String
 Dim fast As Long, i As Long
 For i = 1 To 1
  Try
   Deeper 0
  Catch
   fast = level
  End Try
 Next i
 Try
  DeeperSlow 0
 Catch
  i = level
 End Try
 T = (fast = i) & " " & (fast > 1000)
End Function
' expect: -1 -1
