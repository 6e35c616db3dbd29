' Subs called as statements from typed loops, run in the caller's loop: their writes to
' members and by-reference parameters, their exits and errors, and calls through object
' variables set after the procedure started.

' A Sub writing a member the caller reads and writes around the call in the same loop.
Dim total As Long
Sub Add(n As Long)
 total = total + n
End Sub
Function T() As String
 Dim i As Long, s As Long
 total = 0
 For i = 1 To 5
  s = s + total
  Add i
  total = total * 2
 Next i
 T = s & " " & total
End Function
' expect: 84 114

' A Sub writing its by-reference parameters: the caller's held locals, one passed twice.
Sub Swap(a As Long, b As Long)
 Dim t As Long
 t = a
 a = b
 b = t
End Sub
Sub Twice(a As Long, b As Long)
 a = a * 2
 b = b + 1
End Sub
Function T() As String
 Dim i As Long, x As Long, y As Long, z As Long
 x = 1
 y = 2
 z = 3
 For i = 1 To 3
  Swap x, y
  Twice z, z
 Next i
 T = x & " " & y & " " & z
End Function
' expect: 2 1 31

' Exit Sub part-way (the Sub's If runs typed, the Exit as a tree), and a Sub whose body
' runs as trees (a String local) writing the same member.
Dim hits As Long
Sub HitOdd(n As Long)
 If n Mod 2 = 0 Then Exit Sub
 hits = hits + n
End Sub
Sub HitSlow(n As Long)
 Dim s As String
 s = "x"
 hits = hits + n * Len(s)
End Sub
Function T() As String
 Dim i As Long
 For i = 1 To 9
  HitOdd i
 Next i
 For i = 1 To 3
  HitSlow i
 Next i
 T = hits
End Function
' expect: 31

' An error in a Sub called from a loop is caught by the caller's Try, the caller's locals
' as the calls before it left them; the loop goes on.
Dim made As Long
Sub Part(a As Long, b As Long)
 made = made + 1
 a = a + 100 \ b
End Sub
Function T() As String
 Dim i As Long, v As Long, caught As Long
 For i = -2 To 2
  Try
   Part v, i
  Catch
   caught = caught + 1
  End Try
 Next i
 T = v & " " & made & " " & caught
End Function
' expect: 0 5 1

' Unhandled, it carries the Sub's line.
Sub Store(a As Integer, n As Long)
 a = n
End Sub
Function T() As Long
 Dim i As Long, k As Integer
 For i = 30000 To 40000 Step 5000
  Store k, i
 Next i
 T = k
End Function
' error: Overflow @2

' A call through an object variable set in the procedure, before the loop: the member the
' Sub writes is the one read through the variable.
Dim count As Long
Sub Bump(n As Long)
 count = count + n
End Sub
Function T() As String
 Dim i As Long, o As Object
 Set o = Me
 o.count = 5
 For i = 1 To 4
  o.Bump i
 Next i
 T = o.count & " " & count
End Function
' expect: 15 15

' The same in a nested loop, the variable set between the loops.
Dim count As Long
Sub Bump(n As Long)
 count = count + n
End Sub
Function T() As Long
 Dim i As Long, j As Long, o As Object
 For i = 1 To 3
  Set o = Me
  For j = 1 To i
   o.Bump j
  Next j
 Next i
 T = count
End Function
' expect: 10

' Mutual recursion of Subs through a member, typed and as trees, to the same result.
Dim steps As Long
Sub Down(n As Long)
 steps = steps + 1
 If n > 0 Then Up n - 1
End Sub
Sub Up(n As Long)
 steps = steps + 2
 If n > 0 Then Down n - 1
End Sub
Sub UpSlow(n As Long)
 Dim s As String
 steps = steps + Len("xx")
 If n > 0 Then Down n - 1
End Sub
Function T() As String
 Dim i As Long, a As Long
 For i = 1 To 2
  Down 100
 Next i
 a = steps
 steps = 0
 For i = 1 To 2
  UpSlow 100
 Next i
 T = a & " " & steps
End Function
' expect: 302 304

' A Sub that only adds to a member runs without a frame until it needs one: an overflow
' then carries the Sub's line.
Dim big As Long
Sub AddBig(n As Long)
 big = big + n
End Sub
Function T() As Long
 Dim i As Long
 big = 2147483000
 For i = 1 To 10
  AddBig 100
 Next i
 T = big
End Function
' error: Overflow @3

' Caught in the caller, the member as the last good call left it.
Dim big As Long
Sub AddBig(n As Long)
 big = big + n
End Sub
Function T() As String
 Dim i As Long, caught As Long
 big = 2147483000
 For i = 1 To 10
  Try
   AddBig 100
  Catch
   caught = caught + 1
  End Try
 Next i
 T = big & " " & caught
End Function
' expect: 2147483600 4

' Members never written before (no cell yet), of another type than the argument.
Dim fresh As Double
Dim small As Integer
Sub Put(n As Long)
 fresh = fresh + n / 2
 small = small + n
End Sub
Function T() As String
 Dim i As Long
 For i = 1 To 4
  Put i
 Next i
 T = fresh & " " & small
End Function
' expect: 5 10
