' Chains of calls between Functions whose code only computes in registers and calls: such
' a caller's frame is made only when something needs it (a callee that is not that simple,
' a statement run as a tree, an error), and everything behaves as with every frame made.

' Results of mutual and nested recursion through by-reference and ByVal parameters.
Function Ack(m As Long, n As Long) As Long
 If m = 0 Then
  Ack = n + 1
 ElseIf n = 0 Then
  Ack = Ack(m - 1, 1)
 Else
  Ack = Ack(m - 1, Ack(m, n - 1))
 End If
End Function
Function IsEven(ByVal n As Long) As Long
 If n = 0 Then IsEven = 1 Else IsEven = IsOdd(n - 1)
End Function
Function IsOdd(ByVal n As Long) As Long
 If n = 0 Then IsOdd = 0 Else IsOdd = IsEven(n - 1)
End Function
Function T() As String
 T = Ack(2, 3) & " " & IsEven(101) & " " & IsOdd(101)
End Function
' expect: 9 0 1

' An error deep in the chain: its text, and the line of the statement that raised it.
Function Inv(n As Long) As Long
 If n = 0 Then
  Inv = 100 \ n
 Else
  Inv = Inv(n - 1) + 1
 End If
End Function
Function T()
 T = Inv(20)
End Function
' error: Integer division by zero @3

' The same error caught by a caller up the chain, whose locals are as they were.
Function Inv(ByVal n As Long, ByVal k As Long) As Long
 If k = 0 Then Inv = 100 \ n Else Inv = Inv(n, k - 1) + 1
End Function
Function T() As String
 Dim i As Long, s As Long
 Try
  For i = 3 To 0 Step -1
   s = s + Inv(i, 4)
  Next i
 Catch
  T = i & " " & s
 End Try
End Function
' expect: 0 195

' An overflow in a leaf of the chain.
Function Up(n As Long, ByVal k As Long) As Long
 If k = 0 Then Up = n * 1000000 Else Up = Up(n, k - 1) + 1
End Function
Function T()
 Dim v As Long
 v = 5000
 T = Up(v, 12)
End Function
' error: Overflow @2

' Endless recursion without a loop stops with the error, at the depth the general path stops
' at: a Function whose frame is made at every call (a String local) counts the same calls.
Function Down(n As Long) As Long
 Down = Down(n + 1) + 1
End Function
Function T()
 T = Down(0)
End Function
' error: Out of stack space @2

Dim deepest As Long
Function Lean(ByVal n As Long) As Long
 deepest = n
 Lean = Lean(n + 1) + 1
End Function
Function Framed(ByVal n As Long) As Long
 Dim s As String
 s = "x"
 deepest = n
 Framed = Framed(n + 1) + Len(s)
End Function
Function T() As String
 Dim a As Long
 Try
  T = Lean(0)
 Catch
  a = deepest
 End Try
 Try
  T = Framed(0)
 Catch
  If a = deepest And a > 1000 Then T = "same" Else T = a & " " & deepest
 End Try
End Function
' expect: same

' A lean chain reaching a callee that needs frames (a String local, a Static): the frames
' below it are made in their order, each with its own values.
Function Tail(ByVal n As Long) As Long
 Static calls As Long
 Dim s As String
 calls = calls + 1
 s = "ab" & n
 Tail = Len(s) * 100 + calls
End Function
Function Mid3(ByVal n As Long, m As Long) As Long
 If n = 0 Then Mid3 = Tail(m) Else Mid3 = Mid3(n - 1, m) + n
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 3
  s = s + Mid3(4, i)
 Next i
 T = s
End Function
' expect: 936

' A by-reference variable passed down a lean chain and read after each call.
Function Pass(n As Long, ByVal k As Long) As Long
 If k = 0 Then Pass = n Else Pass = Pass(n, k - 1) + n
End Function
Function T() As String
 Dim v As Long, r As Long
 v = 7
 r = Pass(v, 5) + v
 T = r & " " & v
End Function
' expect: 49 7

' Statics of callees run in the caller's loop: loaded when a call starts, written back when
' it ends, and read again by a recursive caller holding them.
Function Bump() As Long
 Static k As Long
 k = k + 1
 Bump = k
End Function
Function Rec(ByVal d As Long) As Long
 Static n As Long
 n = n + 1
 If d > 0 Then Rec = Rec(d - 1) + n Else Rec = n
End Function
Sub Acc(ByVal v As Double, total As Double)
 Static s As Double
 s = s + v
 total = s
End Sub
Function T() As String
 Dim i As Long, b As Long, r As Long, tot As Double
 For i = 1 To 1000
  b = Bump()
 Next i
 r = Rec(4)
 For i = 1 To 4
  Acc i / 2, tot
 Next i
 T = b & " " & Bump() & " " & r & " " & tot
End Function
' expect: 1000 1001 25 5

' A Static changed before an error in the same call keeps its change.
Function Grow(ByVal x As Integer) As Integer
 Static k As Integer
 k = k + 1
 If x = 0 Then Grow = k Else Grow = x * 1000
End Function
Function T() As String
 Dim i As Long, g As Long
 Try
  For i = 1 To 40
   g = Grow(i)
  Next i
 Catch
  T = i & " " & Grow(0)
 End Try
End Function
' expect: 33 34

Function Cnt() As Integer
 Static k As Integer
 k = k + 10000
 Cnt = k
End Function
Function T() As Long
 Dim i As Long, n As Long
 For i = 1 To 5
  n = Cnt()
 Next i
 T = n
End Function
' error: Overflow: the result does not fit its type. @3

' A String Static beside a numeric one.
Function Tag(ByVal n As Long) As String
 Static last As String, count As Long
 count = count + 1
 Tag = last & "/" & count
 last = "t" & n
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 3
  s = s & Tag(i) & "|"
 Next i
 T = s
End Function
' expect: /1|t1/2|t2/3|

' Locals passed by reference, read earlier in the same statement, to callees that never
' write them (the caller keeps them in its registers) and to one that does; a Function
' that leaves its result unset on one path; an Integer parameter given a Long.
Function Peek2(a As Long, b As Long) As Long
 Peek2 = a * 10 + b
End Function
Function Take1(a As Long) As Long
 a = a - 1
 Take1 = a
End Function
Function Unset(n As Long) As Long
 If n > 0 Then Unset = Unset(n - 1) + n
End Function
Function Narrow(k As Integer) As Long
 Narrow = k
End Function
Function T() As String
 Dim i As Long, x As Long, y As Long, s As Long
 x = 5: y = 7
 For i = 1 To 3
  s = s + x + Peek2(x, y) + Peek2(y, x)
  s = s + x + Take1(x) + Peek2(x, y) + x
 Next i
 T = s & " " & x & " " & Unset(4) & " " & Narrow(i * 100)
End Function
' expect: 516 2 10 400

' The Integer parameter given a Long too large for it.
Function Narrow(k As Integer) As Long
 Narrow = k
End Function
Function T() As Long
 Dim i As Long, s As Long
 For i = 1 To 4
  s = s + Narrow(i * 10000)
 Next i
 T = s
End Function
' error: Overflow @7
