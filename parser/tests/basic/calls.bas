' Functions called from typed code: the arguments go straight into the callee's frame and
' the result comes back typed; everything else behaves as through the general path.

' Recursion of Long, Integer and Double Functions called from typed code.
Function Fib(n As Long) As Long
 If n < 2 Then
  Fib = n
 Else
  Fib = Fib(n - 1) + Fib(n - 2)
 End If
End Function
Function Tri(ByVal n As Integer) As Integer
 If n = 0 Then Tri = 0 Else Tri = Tri(n - 1) + n
End Function
Function Half(x As Double, k As Long) As Double
 If k = 0 Then Half = x Else Half = Half(x / 2, k - 1)
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 15
  s = s + Fib(i)
 Next i
 T = s & " " & Tri(100) & " " & Half(10, 3)
End Function
' expect: 1596 5050 1.25

' A ByRef parameter given a local of its type is that local: the callee's change is seen
' at once; one given a local of another type is written back after the call; one given an
' expression or a parenthesised variable is a copy.
Function Bump(a As Long, b As Long) As Long
 a = a + b
 Bump = a * 10
End Function
Function T() As String
 Dim i As Long, s As Long, r As Long, k As Integer, c As Long
 For i = 1 To 3
  r = r + Bump(s, i)
  r = r + Bump(k, 1)
  r = r + Bump(c + 0, 5) + Bump((c), 7)
 Next i
 T = s & " " & r & " " & k & " " & c
End Function
' expect: 6 520 3 0

' The variable passed by reference is read again after the call changed it, as the tree does.
Function Twice(n As Long) As Long
 n = n * 2
 Twice = n
End Function
Function T() As String
 Dim i As Long, v As Long, w As Long, x As Long
 v = 1
 For i = 1 To 2
  w = Twice(v) + v
  x = v + Twice(v)
 Next i
 T = v & " " & w & " " & x
End Function
' expect: 16 16 24

' By-value parameters of a wider type, nested calls as arguments, a Function with a String
' local (its frame is cleared on the way out).
Function Mix(a As Double, ByVal b As Long, ByVal c As Double) As Double
 Dim t As String
 t = "x" & a
 Mix = a + b / 2 + c + Len(t)
End Function
Function Add(a As Long, b As Long) As Long
 Add = a + b
End Function
Function T() As String
 Dim i As Long, s As Double, n As Long
 For i = 1 To 2
  s = s + Mix(i * 1, 3, n)
  n = n + Add(Add(i, 1), Add(i, 2))
 Next i
 T = s & " " & n
End Function
' expect: 15 12

' A member read before the call keeps its value from before; one read after sees the change.
Dim m As Long
Function Inc() As Long
 m = m + 1
 Inc = 100
End Function
Function T() As String
 Dim i As Long, a As Long, b As Long
 For i = 1 To 2
  a = m + Inc()
  b = Inc() + m
 Next i
 T = a & " " & b & " " & m
End Function
' expect: 102 104 4

' An error inside a Function called from typed code carries the Function's line.
Function Quot(n As Long) As Long
 Dim q As Long
 q = 10 \ n
 Quot = q
End Function
Function T()
 Dim i As Long, s As Long
 For i = 3 To 0 Step -1
  s = s + Quot(i)
 Next i
 T = s
End Function
' error: division by zero @3

' An error in an argument belongs to the caller's line.
Function Id(n As Long) As Long
 Id = n
End Function
Function T()
 Dim i As Long, s As Long
 For i = 1 To 3
  s = s + Id(2147483647 + i)
 Next i
 T = s
End Function
' error: Overflow @7

' An overflow after the calls of a statement: the calls are not made again.
Function Big(n As Long) As Long
 Static calls As Long
 calls = calls + 1
 If n = 0 Then Big = calls Else Big = 2000000000
End Function
Function U() As Long
 Dim i As Long, s As Long
 For i = 1 To 1
  s = Big(1) + Big(1)
 Next i
 U = s
End Function
Function T() As String
 Try
  T = U()
 Catch
  T = "overflow " & Big(0)
 End Try
End Function
' expect: overflow 3

' An Integer Function whose result overflows inside it.
Function Sq(ByVal x As Integer) As Integer
 Sq = x * x
End Function
Function T()
 Dim i As Integer, s As Long
 For i = 100 To 300 Step 100
  s = s + Sq(i)
 Next i
 T = s
End Function
' error: Overflow @2

' A wrong number of arguments, none at all, and a Sub used as a value.
Function Two(a As Long, b As Long) As Long
 Two = a + b
End Function
Function T()
 Dim i As Long, s As Long
 For i = 1 To 2
  s = s + Two(i)
 Next i
 T = s
End Function
' error: wrong number of arguments for 'Two': 2 expected, 1 given @7

Function None() As Long
 None = 7
End Function
Function T()
 Dim i As Long, s As Long
 For i = 1 To 3
  s = s + None()
 Next i
 T = s
End Function
' expect: 21

' Deep recursion through typed code ends in an error, not a crash, and can be caught.
Function Down(n As Long) As Long
 Dim i As Long
 For i = 1 To 1
  Down = Down(n + 1) + 1
 Next i
End Function
Function T()
 T = Down(0)
End Function
' error: Out of stack space @4

Function Down(ByVal n As Double) As Double
 Down = Down(n + 1) + 1
End Function
Function T() As String
 Dim i As Long
 For i = 1 To 2
  Try
   T = Down(0)
  Catch
   T = T & "caught"
  End Try
 Next i
End Function
' expect: caughtcaught

' Each call of a recursive Function has locals of its own: a local set before the inner
' call still holds its value after it, in frames of numbers, of a String and of an array.
Function Depth(ByVal n As Long) As Long
 Dim mine As Long, d As Double
 mine = n * 10
 d = n / 2
 If n > 0 Then Depth = Depth(n - 1)
 Depth = Depth + mine + d * 2
End Function
Function Named(ByVal n As Long) As Long
 Dim t As String
 t = "n" & n
 If n > 0 Then Named = Named(n - 1)
 Named = Named + Len(t) * 100 + n
End Function
Function Boxed(ByVal n As Long) As Long
 Dim a(2) As Long
 a(1) = n
 If n > 0 Then Boxed = Boxed(n - 1)
 Boxed = Boxed + a(1)
End Function
Function T() As String
 Dim i As Long, s As Long, u As Long, v As Long
 For i = 1 To 1
  s = Depth(4)
  u = Named(11)
  v = Boxed(5)
 Next i
 T = s & " " & u & " " & v
End Function
' expect: 110 2666 15

' An error leaving a direct call: the caller's Catch finds its locals as they were.
Function Inv(ByVal n As Long) As Long
 Inv = 100 \ n
End Function
Function T() As String
 Dim i As Long, s As Long
 Try
  For i = 1 To 10
   s = s + Inv(5 - i)
  Next i
 Catch
  T = i & " " & s
 End Try
End Function
' expect: 5 208

' Calls that run inside the caller's loop: a Function left by an Exit run as a statement,
' one with a String local (its cells are let go), a ByRef parameter given the caller's local.
Function Pick(ByVal n As Long) As Long
 Pick = n * 2
 If n > 3 Then Exit Function
 Pick = Pick + 1
End Function
Function Txt(ByVal n As Long) As Long
 Dim t As String
 t = "ab" & n
 Txt = Len(t) + InStr(t, "b")
End Function
Function Inc2(a As Long) As Long
 a = a + 1
 Inc2 = a
End Function
Function T() As String
 Dim i As Long, s As Long, k As Long, u As Long, v As Long
 For i = 1 To 5
  s = s + Inc2(k)
  u = u + Pick(i)
  v = v + Txt(i * 100)
 Next i
 T = s & " " & k & " " & u & " " & v
End Function
' expect: 15 5 33 35

' An error two calls deep: both callees are left, the caller's Catch finds its locals, and
' calls work again afterwards (only the division's error is caught: running out of memory
' is not).
Function Inner(ByVal n As Long) As Long
 Dim t As String
 t = "v" & n
 Inner = 60 \ (n - 3) + Len(t)
End Function
Function Outer(ByVal n As Long) As Long
 Outer = Inner(n) + 1
End Function
Function T() As String
 Dim i As Long, s As Long
 Try
  For i = 1 To 5
   s = s + Outer(i)
  Next i
 Catch FPE
  T = i & " " & s & " " & Outer(5)
 End Try
End Function
' expect: 3 -84 33

' A Function that only computes: its arguments are read where they are (a variable passed
' by reference, the same variable twice, a Static, a member through the general path, a
' Long for a Double), and its result may go straight into a variable passed to it.
Function AddL(a As Long, b As Long) As Long
 AddL = a + b
End Function
Function Clamp(ByVal x As Double, lo As Double, hi As Double) As Double
 If x < lo Then
  Clamp = lo
 ElseIf x > hi Then
  Clamp = hi
 Else
  Clamp = x
 End If
End Function
Dim m As Long
Function T() As String
 Dim i As Long, s As Long, d As Double, k As Integer
 Static st As Long
 m = 5
 For i = 1 To 4
  s = AddL(s, i)
  s = AddL(s, s)
  st = AddL(st, m)
  k = AddL(k, 1)
  d = d + Clamp(i, 2, 3)
 Next i
 T = s & " " & st & " " & k & " " & d & " " & AddL(m, 1)
End Function
' expect: 52 20 4 10 6

' A Function that changes the variable passed to it, its result assigned to that variable:
' the assignment comes after the change.
Function Bump2(a As Long) As Long
 a = a + 1
 Bump2 = 100 + a
End Function
Function T() As String
 Dim i As Long, v As Long
 For i = 1 To 2
  v = Bump2(v)
 Next i
 T = v
End Function
' expect: 202

' By-reference parameters given a value are the callee's own (even when it changes them);
' given a variable (a local, one local twice) they are that variable, and given a member
' a copy written back after the call.
Dim m As Long
Function Down(n As Long) As Long
 n = n - 1
 If n <= 0 Then Down = 0 Else Down = 1 + Down(n)
End Function
Function Both(a As Long, b As Long) As Long
 a = a + 1
 Both = b * 10 + Down(a + 0)
End Function
Function Peek(x As Long) As Long
 m = m + 1
 Peek = x * 100 + m
End Function
Function T() As String
 Dim i As Long, v As Long, w As Long, s As Long
 v = 3
 For i = 1 To 2
  w = w + Both(v, v)
  s = s + Down(i + 3)
 Next i
 m = 5
 T = v & " " & w & " " & s & " " & Down(v) & " " & v & " " & Peek(m) & " " & m
End Function
' expect: 5 97 7 4 0 506 5

' Functions that compute in registers and call: their frames are made only when needed (a
' call, a statement run as a tree, which sees the parameters, or an error).
Function Walk(n As Long, k As Long) As Long
 If n = 0 Then
  Walk = 100 \ k
 ElseIf n = 3 Then
  Walk = Walk(n - 1, k) + Val("1" & n)
 Else
  Walk = Walk(n - 1, k) + n
 End If
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 2
  s = s + Walk(5, i)
 Next i
 Try
  s = s + Walk(4, 0)
 Catch FPE
  T = s & " caught"
 End Try
End Function
' expect: 200 caught

Function Walk(n As Long, k As Long) As Long
 If n = 0 Then
  Walk = 100 \ k
 Else
  Walk = Walk(n - 1, k) + n
 End If
End Function
Function T()
 Dim i As Long, s As Long
 For i = 1 To 1
  s = Walk(4, 0)
 Next i
 T = s
End Function
' error: division by zero @3
