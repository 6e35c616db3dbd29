' Variables passed by reference to callees that only read them: the caller keeps them in
' registers during the call. Whatever leaves the call (a result, an error, a deep
' recursion) finds them with their values, and the general path gives the same results.

' An error in the callee: the Catch reads the variables passed, with their last values.
Function Quot(a As Long, b As Long) As Long
 Quot = a \ b
End Function
Function T() As String
 Dim x As Long, y As Long, i As Long, s As Long
 Try
  For i = 1 To 3
   x = x + 5
   y = 2 - i
   s = s + Quot(x, y)
  Next i
 Catch
  s = s + 1000
 End Try
 T = s & " " & x & " " & y & " " & i
End Function
' expect: 1005 10 0 2

' The same error uncaught carries the callee's line.
Function Quot(a As Long, b As Long) As Long
 Quot = a \ b
End Function
Function T() As Long
 Dim x As Long, y As Long, i As Long
 For i = 1 To 3
  x = x + 5
  y = 2 - i
  T = T + Quot(x, y)
 Next i
End Function
' error: ivision @2

' An overflow three calls deep, the variables passed on by reference at every level.
Function Grow(v As Long, k As Long) As Long
 If k = 0 Then Grow = v * 1000 Else Grow = Grow(v, k - 1) + 1
End Function
Function T() As String
 Dim v As Long, k As Long, i As Long, s As Long
 k = 3
 Try
  For i = 1 To 3
   v = v + 1000000
   s = Grow(v, k)
  Next i
 Catch
  s = -s
 End Try
 T = s & " " & v & " " & k & " " & i
End Function
' expect: -2000000003 3000000 3 3

' Takeuchi's function passing its own parameters on, typed and through the general path
' (a String local), with the caller's variables read after every call.
Function Tak(x As Long, y As Long, z As Long) As Long
 If y < x Then
  Tak = Tak(Tak(x - 1, y, z), Tak(y - 1, z, x), Tak(z - 1, x, y))
 Else
  Tak = z
 End If
End Function
Function TakSlow(x As Long, y As Long, z As Long) As Long
 Dim s As String
 s = "."
 If y < x Then
  TakSlow = TakSlow(TakSlow(x - Len(s), y, z), TakSlow(y - 1, z, x), TakSlow(z - 1, x, y))
 Else
  TakSlow = z
 End If
End Function
Function T() As String
 Dim a As Long, b As Long, c As Long, i As Long, s As Long, u As Long
 For i = 1 To 4
  a = 9 + i
  b = 6
  c = i
  s = s + Tak(a, b, c) * 100 + a + b + c
  u = u + TakSlow(a, b, c) * 100 + a + b + c
 Next i
 T = (s = u) & " " & s
End Function
' expect: -1 1880

' A Static passed by reference in a recursion that changes the Static: the callee sees
' the change through its parameter, typed as through the general path.
Function Acc(n As Long, v As Long) As Long
 Static total As Long
 total = total + n
 If n > 0 Then Acc = Acc(n - 1, total) + v Else Acc = v
End Function
Function AccSlow(n As Long, v As Long) As Long
 Static total As Long
 Dim s As String
 s = ""
 total = total + n + Len(s)
 If n > 0 Then AccSlow = AccSlow(n - 1, total) + v Else AccSlow = v
End Function
Function T() As String
 Dim i As Long, w As Long, s As Long, u As Long
 For i = 1 To 3
  w = i
  s = s + Acc(4, w)
  u = u + AccSlow(4, w)
 Next i
 T = (s = u) & " " & s
End Function
' expect: -1 246

' Deep recursion passing a by-reference parameter on ends in "Out of stack space" at the
' same depth typed and through the general path.
Dim deepest As Long
Function Down(n As Long, stride As Long) As Long
 deepest = n
 Down = Down(n + stride, stride) + 1
End Function
Function DownSlow(n As Long, stride As Long) As Long
 Dim s As String
 deepest = n
 s = "x"
 DownSlow = DownSlow(n + stride * Len(s), stride) + 1
End Function
Function T() As String
 Dim fast As Long, i As Long, one As Long
 one = 1
 For i = 1 To 1
  Try
   fast = Down(0, one)
  Catch
   fast = deepest
  End Try
 Next i
 Try
  i = DownSlow(0, one)
 Catch
  i = deepest
 End Try
 T = (fast = i) & " " & (fast > 1000) & " " & one
End Function
' expect: -1 -1 1

Dim deepest As Long
Function Down(n As Long, stride As Long) As Long
 deepest = n
 Down = Down(n + stride, stride) + 1
End Function
Function T() As Long
 Dim i As Long, one As Long
 one = 1
 For i = 1 To 1
  T = Down(0, one)
 Next i
End Function
' error: Out of stack space @4
