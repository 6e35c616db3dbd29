' Calls given Strings made of expressions (Chr, Mid, Left, UCase, concatenations with
' numbers, array elements): the text is made when the call is made, as the tree makes it
' before the call. A variable or element given by reference is still written back (an
' element not, to a callee that only reads it), a call in a later argument may not change
' what a text reads, and a text that cannot be made raises its error on the caller's line.

Function Wrap(ByVal s As String) As String
 Wrap = "[" & s & "]"
End Function

Function Twice(s As String) As String
 s = s & s
 Twice = s
End Function

Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function T() As String
 Dim w As String, v As String, s As String, a(1 To 3) As String, i As Long, n As Long
 s = "banana"
 a(1) = "x"
 a(2) = "yy"
 a(3) = "zzz"
 For i = 1 To 3
  w = w & Wrap(Chr(96 + i))
  v = v & Wrap(Mid(s, i, 2) & i)
  n = n + Count(s & a(i), Left("abc", i)) + Count(UCase(s), "N") * 10
  v = v & Twice(a(i) & "-")
  n = n + Count(a(i), "z") * 100
 Next i
 T = w & "|" & v & "|" & n & "|" & a(1) & a(2) & a(3)
End Function
' expect: [a][b][c]|[ba1]x-x-[an2]yy-yy-[na3]zzz-zzz-|363|xyyzzz

' An element given by reference is written back after the call (the general path); a
' parenthesised one is a copy.
Function Twice(s As String) As String
 s = s & s
 Twice = s
End Function

Function T() As String
 Dim a(1 To 2) As String, i As Long, r As String
 a(1) = "p"
 a(2) = "q"
 For i = 1 To 2
  r = r & Twice(a(i)) & Twice((a(i))) & ","
 Next i
 T = r & a(1) & a(2)
End Function
' expect: pppppp,qqqqqq,ppqq

' A later argument's call changes a variable an earlier text reads: the text keeps the
' value it had before that call, as the tree reads it.
Function Grow(s As String) As Long
 s = s & "+"
 Grow = Len(s)
End Function

Function Pair(ByVal a As String, ByVal n As Long) As String
 Pair = a & n
End Function

Function T() As String
 Dim s As String, r As String, i As Long
 s = "a"
 For i = 1 To 3
  r = r & Pair(s & "/", Grow(s)) & " "
 Next i
 T = r & s
End Function
' expect: a/2 a+/3 a++/4 a+++

' A Function that passes on a text made of its own String parameter, and one whose text
' argument reads a by-reference parameter.
Function Wrap(ByVal s As String) As String
 Wrap = "[" & s & "]"
End Function

Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function Outer(s As String) As String
 Outer = Wrap(s & "!")
End Function

Function Tail(s As String) As Long
 Tail = Count(Right(s, 2), "a")
End Function

Function T() As String
 Dim w As String, i As Long, n As Long
 w = "ha"
 For i = 1 To 3
  w = Outer(w)
  n = n + Tail(w & "a")
 Next i
 T = w & "|" & n
End Function
' expect: [[[ha!]!]!]|3

Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function T() As String
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 1 To 3
  n = n + Count(Mid(s, 2 - i, 1), "a")
 Next i
 T = n
End Function
' error: Invalid value for 'start'. @13

Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function Twice(s As String) As String
 s = s & s
 Twice = s
End Function

Function T() As String
 Dim i As Long, n As Long, w As String
 For i = 254 To 257
  w = Twice(Chr(i))
  n = n + Count(Chr(i), "a") + Len(w)
 Next i
 T = n
End Function
' error: Value out of range @17

' The same through a callee whose frame is made in full (it has an array).
Function Cells(ByVal s As String, t As String) As Long
 Dim a(1 To 2) As Long
 a(1) = Len(s)
 a(2) = Len(t)
 Cells = a(1) * 10 + a(2)
End Function

Function T() As String
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 1 To 3
  n = n + Cells(s & i & "x", UCase(s))
 Next i
 For i = 1 To 3
  n = n + Cells(Mid(s, 2 - i, 1), s)
 Next i
 T = n
End Function
' error: Invalid value for 'start'. @15

' An element given by reference to a Function that only reads it is read in place (there
' is nothing to write back), also when a poll gives the callee its frame; an element given
' to one that writes it is still written back.
Function Count(s As String, c As String) As Long
 Dim i As Long, n As Long
 For i = 1 To Len(s)
  If Mid(s, i, 1) = c Then n = n + 1
 Next i
 Count = n
End Function

Function Twice(s As String) As String
 s = s & s
 Twice = s
End Function

Function T() As String
 Dim a(1 To 3) As String, i As Long, n As Long, r As String
 a(1) = "abca"
 For i = 1 To 200
  a(2) = a(2) & Chr(97 + i Mod 3)
 Next i
 For i = 1 To 300
  n = n + Count(a(1 + i Mod 3), "a")
 Next i
 For i = 1 To 2
  r = r & Count(a(i), "b") & Twice(a(3)) & ","
  a(3) = a(3) & i
 Next i
 T = n & "|" & r & "|" & a(1) & "|" & Len(a(2)) & "|" & a(3)
End Function
' expect: 6800|1,6711,|abca|200|112
