' Calls given Strings and giving them back, from loops (where the typed code makes them):
' by value and by reference, literals, copies in parentheses, aliasing, reads of a
' variable before a call that changes it, calls through Me and an object variable,
' recursion, and errors in the callee with their lines.

Function Wrap(ByVal s As String, ByVal k As Long) As String
 s = "<" & s & ">"
 Wrap = s & k
End Function

Sub Grow(s As String, ByVal c As String)
 s = s & c
End Sub

Function T() As String
 Dim w As String, v As String, i As Long
 w = "a"
 For i = 1 To 3
  v = Wrap(w, i)
  Grow w, "b"
  Grow "lit", "x"
  Call Grow((w), "z")
 Next i
 T = v & "|" & w
End Function
' expect: <abb>3|abbb

' Two parameters given one variable, a swap, and a Function writing the variable it is
' given before its result is stored into that same variable.
Sub Swap(a As String, b As String)
 Dim t2 As String
 t2 = a
 a = b
 b = t2
End Sub

Function Twice(s As String) As String
 s = s & "!"
 Twice = s & s
End Function

Function T() As String
 Dim x As String, y As String, z As String, i As Long
 x = "x"
 y = "y"
 For i = 1 To 3
  Swap x, y
  Swap x, x
  z = Twice(x)
  x = Twice(x)
 Next i
 T = x & "|" & y & "|" & z
End Function
' expect: y!!y!!!!y!!y!!!!|x!!x!!|y!!y!!!y!!y!!!

' Numbers from Strings: a count added up, a Function called in a condition, through Me
' and through an object variable.
Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function IsLong(ByVal s As String) As Integer
 IsLong = Len(s) > 3
End Function

Function T() As String
 Dim line As String, n As Long, m As Long, i As Long, o As Object
 Set o = Me
 line = "banana"
 For i = 1 To 4
  n = n + Count(line, "a") + Me.Count(line, "n")
  If IsLong(line) Then m = m + o.Count("aaa", "a")
  line = Left(line, Len(line) - 1)
 Next i
 T = n & "|" & m & "|" & line
End Function
' expect: 14|9|ba

' A variable read before a call that changes it, in one statement: the read sees the
' value before the call, as the tree reads it.
Function Cut(s As String) As Long
 s = Mid(s, 2)
 Cut = Len(s)
End Function

Function T() As String
 Dim s As String, r As String, n As Long, i As Long
 s = "abcdefgh"
 For i = 1 To 2
  n = n + Len(s) * 100 + Cut(s)
  r = r & Left(s, Cut(s)) & ","
 Next i
 T = n & "|" & r & "|" & s
End Function
' expect: 1412|bcdefg,defg,|efgh

' Recursion through a String local, a Function never given its result, and an error in
' the callee with its line.
Function Rep(ByVal s As String, ByVal n As Long) As String
 Dim t2 As String
 If n <= 0 Then
  Rep = s
 Else
  t2 = s & n
  Rep = Rep(t2, n - 1)
 End If
End Function

Function Nothing1(ByVal s As String) As String
End Function

Function T() As String
 Dim w As String, e As String, i As Long
 For i = 1 To 2
  w = Rep(w, 3)
  e = Nothing1(w)
 Next i
 T = w & "|" & e & "|" & Len(e)
End Function
' expect: 321321||0

Function Bad(ByVal s As String) As String
 Bad = Mid(s, 0, 1)
End Function

Function T() As String
 Dim w As String, i As Long
 w = "abc"
 For i = 1 To 2
  w = Bad(w)
 Next i
 T = w
End Function
' error: Invalid value for 'start'. @2

Function Deep(s As String) As String
 s = "."
 Deep = Deep(s)
End Function

Function T() As String
 Dim w As String, i As Long
 For i = 1 To 2
  w = Deep(w)
 Next i
 T = w
End Function
' error: Out of stack space @3

' Functions that only read their String parameters and give a String or a number run
' without a frame until they need one: given along by reference and by value, calling one
' another, and looping long enough to poll.
Function Inner(s As String) As String
 Inner = "[" & s & "]"
End Function

Function Outer(s As String) As String
 Outer = Inner(s)
End Function

Function Outer2(ByVal s As String) As String
 Outer2 = Inner(s)
End Function

Function Scan(s As String, ByVal c As String) As Long
 Dim i As Long, k As Long, n As Long
 For k = 1 To 20000
  For i = 1 To Len(s)
   If Mid(s, i, 1) = c Then n = n + 1
  Next i
 Next k
 Scan = n
End Function

Function T() As String
 Dim w As String, v As String, i As Long, n As Long
 w = "a"
 For i = 1 To 3
  v = Outer(w)
  w = Outer2(v)
  n = n + Scan(w, "[")
 Next i
 T = w & "|" & v & "|" & n
End Function
' expect: [[[[[[a]]]]]]|[[[[[a]]]]]|240000

' A held Integer counter stepping past its range in such a Function, and a recursion of
' one that never makes its frame until the stack is out.
Function Steps(s As String, ByVal b As Long) As Long
 Dim k As Long, n As Long
 For k = b To b + 7
  n = n + Len(s)
 Next k
 Steps = n
End Function

Function T() As String
 Dim w As String, i As Long, n As Long
 w = "ab"
 For i = 1 To 20
  n = n + Steps(w, 2147483630 + i)
 Next i
 T = n
End Function
' error: Overflow @3

Function Down(ByVal s As String) As String
 Down = Down(s)
End Function

Function T() As String
 Dim w As String, i As Long
 w = "x"
 For i = 1 To 2
  w = Down(w)
 Next i
 T = w
End Function
' error: Out of stack space @2

' A text shared by the most counts a string can have is copied when it is passed by value
' (to a callee with a frame, and to one without); allocation failures of that copy leave
' the call cleanly.
Function Bang(ByVal s As String) As Long
 Dim v As String
 v = s & "!"
 Bang = Len(v)
End Function

Function Size(ByVal s As String) As Long
 Size = Len(s)
End Function

Function T() As String
 Dim a(1 To 33000) As String, w As String, i As Long, n As Long
 w = "abc" & "def"
 For i = 1 To 33000
  a(i) = w
 Next i
 For i = 1 To 3
  n = n + Bang(w) * 10 + Size(w)
 Next i
 T = n
End Function
' expect: 228

' Functions that only compute, read their String parameters and build their String result
' run on spare registers and cells, with no frame at all: a parameter given by value reads
' the caller's own cell, even when the result goes back into that variable; a failure after
' the result was built lets it go, and the tree makes the call again.
Function Wrap2(ByVal s As String) As String
 Wrap2 = "<" & s & ">"
End Function

Function Pair(a As String, ByVal b As String) As String
 Pair = a & "," & b
End Function

Function Tail(ByVal s As String, ByVal k As Long) As String
 Tail = "=" & s
 Tail = Tail & Mid(s, k, 1)
End Function

Function T() As String
 Dim w As String, v As String, i As Long
 w = "a"
 For i = 1 To 3
  w = Wrap2(w)
  v = Pair(w, w)
 Next i
 T = w & "|" & v & "|" & Tail(w, 2) & "|" & Tail(v, 20)
End Function
' expect: <<<a>>>|<<<a>>>,<<<a>>>|=<<<a>>><|=<<<a>>>,<<<a>>>

Function Tail(ByVal s As String, ByVal k As Long) As String
 Tail = "=" & s
 Tail = Tail & Mid(s, k, 1)
End Function

Function T() As String
 Dim w As String, i As Long
 w = "abc"
 For i = 3 To 0 Step -1
  w = Tail(w, i)
 Next i
 T = w
End Function
' error: Invalid value for 'start'. @3

' Numeric Functions that loop: short loops run without a frame, a long one goes as far as it
' may without polling, then the tree makes the call in full; an overflow inside is raised
' on the callee's line.
Function SumTo(ByVal n As Long) As Long
 Dim i As Long, s As Long
 For i = 1 To n
  s = s + i
 Next i
 SumTo = s
End Function

Function Halves(ByVal x As Double) As Long
 Dim k As Long
 Do While x > 1
  x = x / 2
  k = k + 1
 Loop
 Halves = k
End Function

Function Tally(ByVal n As Long) As Long
 Dim i As Long
 For i = 1 To n
  Tally = Tally + 1
 Next i
End Function

Function T() As String
 Dim i As Long, n As Long, a(1 To 3) As Long
 a(1) = 5
 For i = 1 To 3
  n = n + SumTo(i * 3) + Halves(1024 * i) + a(1) + SumTo(30000) + Tally(100000 * i)
 Next i
 T = n & "|" & SumTo(60000)
End Function
' expect: 1350645120|1800030000

Function SumTo(ByVal n As Long) As Long
 Dim i As Long, s As Long
 For i = 1 To n
  s = s + i
 Next i
 SumTo = s
End Function

Function T() As Long
 Dim i As Long, n As Long
 For i = 10 To 90000 Step 20000
  n = SumTo(i)
 Next i
 T = n
End Function
' error: Overflow @4

' Such a Function looping long enough to poll: at the poll its call is given a frame, the
' text it was lent by value shared then, from a caller that has no frame yet either.
Function Hits(ByVal s As String, ByVal c As String) As Long
 Dim k As Long, i As Long, n As Long
 For k = 1 To 300
  For i = 1 To Len(s)
   If Mid(s, i, 1) = c Then n = n + 1
  Next i
 Next k
 Hits = n
End Function

Function Both(ByVal s As String, ByVal c As String) As Long
 Both = Hits(s, c) * 1000 + Hits(s & c, c)
End Function

Function T() As String
 Dim w As String, v As String, i As Long, n As Long
 w = "abcb"
 v = "b"
 For i = 1 To 4
  n = n + Hits(w, v) + Both(w, v)
  v = Mid(w, i, 1)
 Next i
 T = n & "|" & w & "|" & v
End Function
' expect: 1804800|abcb|b

Function Tally(ByVal n As Long) As Long
 Dim i As Long
 For i = 1 To n
  Tally = Tally + 1
 Next i
End Function

Function L1(ByVal n As Long) As Long
 L1 = Tally(n) + 1
End Function

Function Cnt(ByVal s As String, ByVal c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To 300
  If Mid(s, 1 + i Mod 3, 1) = c Then n = n + 1
 Next i
 Cnt = n
End Function

Function L2(ByVal s As String) As Long
 L2 = Cnt(s, "b") + 1
End Function

Function T() As Long
 Dim i As Long, n As Long, w As String
 w = "abc"
 For i = 1 To 20
  n = n + L1(i * 10) + L2(w)
 Next i
 T = n
End Function
' expect: 4140

' A String result half built when the poll gives the call its frame.
Function Rev(ByVal s As String) As String
 Dim i As Long
 For i = Len(s) To 1 Step -1
  Rev = Rev & Mid(s, i, 1)
 Next i
End Function

Function T() As String
 Dim w As String, v As String, i As Long
 For i = 1 To 300
  w = w & Chr(97 + i Mod 26)
 Next i
 For i = 1 To 5
  v = Rev(w)
  w = Rev(v) & Left(v, 1)
 Next i
 T = Len(w) & "|" & Left(v, 8) & "|" & Right(w, 8)
End Function
' expect: 305|ooooonml|mnoooooo

' String Functions read as texts in loop code: in a concatenation, nested in a call's
' argument, compared, measured, two in one statement, and called from a lean callee.
Function Br(ByVal s As String) As String
 Br = "[" & s & "]"
End Function
Function Pad(ByVal n As Long) As String
 Pad = "<" & n & ">"
End Function
Function Both(ByVal k As Long) As String
 Both = Pad(k) & "/" & Pad(k + 1)
End Function
Function T() As String
 Dim i As Long, n As Long, s As String, c As String, last As String
 For i = 1 To 30
  c = Chr(97 + i Mod 3)
  s = "x" & Br(c) & i
  If Br(c) = "[a]" Then n = n + 1
  n = n + Len(Br(Br(c))) + Len(Pad(i) & Br(c))
  last = Br(Br(c)) & "|" & s & "|" & Both(i)
 Next i
 T = n & " " & last
End Function
' expect: 361 [[a]]|x[a]30|<30>/<31>

' A callee that is not pure read as a text: the tree makes its call, once each time.
Function Counted(ByVal s As String) As String
 Static calls As Long
 calls = calls + 1
 Counted = s & calls
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 5
  s = s & Counted("-") & ","
 Next i
 T = s
End Function
' expect: -1,-2,-3,-4,-5,

' A failure after a call text in the same statement: the tree raises the error with its line.
Function Br(ByVal s As String) As String
 Br = "[" & s & "]"
End Function
Function T() As String
 Dim i As Long, s As String, w As String
 w = "abc"
 For i = 3 To -1 Step -1
  s = Br(w) & Mid$(w, i, 1) & Br(s)
 Next i
 T = s
End Function
' error: Invalid value for 'start'. @8

' Short texts let go in a loop are made again for the next results: a text still held
' elsewhere (a copy, an element, a call text read by a callee that keeps it) is never
' written over, whatever the lengths.
Function Tg(ByVal n As Long) As String
 Tg = "<" & n & ">"
End Function
Function Q(ByVal s As String) As String
 Q = "'" & s & "'"
End Function
Function T() As String
 Dim cur As String, keep As String, i As Long, all As String, a(1 To 4) As String
 For i = 1 To 40
  keep = cur
  cur = Tg(i * i * 37)
  a(1 + i Mod 4) = Tg(i)
  If keep <> "" And keep <> "<" & ((i - 1) * (i - 1) * 37) & ">" Then T = "kept text changed at " & i: Exit Function
  all = Q(Tg(i Mod 7)) & Q(cur)
 Next i
 T = all & keep & cur & a(1) & a(2) & a(3) & a(4)
End Function
' expect: '<5>''<59200>'<56277><59200><40><37><38><39>

' Mid$ with a wrong start and a call in its count: the call is made before the error (every
' argument is evaluated first), given to a Sub from a loop and in a statement of its own.
Function Tick(ByVal k As Long) As Long
 Static n As Long
 n = n + k
 Tick = n
End Function
Sub Take(a As String, ByVal b As String, c As Double)
 c = c + Len(b)
End Sub
Function T() As String
 Dim w As String, s As String, i As Long, z As Long, e As Long, d As Double
 w = "hello"
 Try
  For i = 1 To 3
   Take w, Mid$(w, z, Tick(i)), d
  Next i
 Catch
  e = e + 1
 End Try
 Try
  s = Mid$(w, z, Tick(10))
 Catch
  e = e + 1
 End Try
 T = e & " " & Tick(0) & " " & d & "|" & s
End Function
' expect: 2 11 0|

' A String never assigned (no text at all) lent by value to such a Function looping past the
' poll: the first call compiles the callee, the second runs it without a frame until the
' poll gives it one, and the text it was lent, having no count to share, stays none.
Function Slow(ByVal s As String) As Long
 Dim k As Long
 For k = 1 To 100
 Next k
 Slow = Len(s)
End Function

Function T() As Long
 Dim w As String
 T = Slow(w) + Slow(w)
End Function
' expect: 0

' The same lent to both parameters of one call and beside a text, from a loop, with a String
' result built at the poll; and through a callee passing on its own parameter never given a
' text (a member never assigned), recursively.
Function Join2(ByVal a As String, ByVal b As String) As String
 Dim k As Long
 For k = 1 To 100
 Next k
 Join2 = a & "-" & b
End Function

Function T() As String
 Dim w As String, v As String, i As Long, r As String
 v = "v"
 For i = 1 To 3
  r = r & Join2(w, w) & Join2(v, w) & Join2(w, v) & "|"
 Next i
 T = r
End Function
' expect: -v--v|-v--v|-v--v|

Dim unset As String
Function Slow(ByVal s As String) As Long
 Dim k As Long
 For k = 1 To 100
 Next k
 Slow = Len(s) + 1
End Function

Function Down(ByVal s As String, ByVal d As Long) As Long
 If d > 0 Then Down = Slow(s) + Down(s, d - 1)
End Function

Function T() As Long
 Dim i As Long, n As Long
 For i = 1 To 3
  n = n + Down(unset, 4) + Slow(unset)
 Next i
 T = n
End Function
' expect: 15
