' String Functions whose body is one concatenation of their parameters, compiled in place of
' their calls in loops: each type of number, Strings given as literals, locals, elements,
' concatenations and calls, nested, through Me and an object variable, measured, and given
' on to other calls.
Function Tag(ByVal n As Long) As String
 Tag = "<" & n & ">"
End Function
Function Quote(ByVal s As String) As String
 Quote = "'" & s & "'"
End Function
Function Nums(ByVal a As Integer, ByVal b As Long, ByVal c As Single, ByVal d As Double) As String
 Nums = a & "," & b & "," & c & "," & d
End Function
Function Count(s As String) As Long
 Count = Len(s)
End Function
Function T() As String
 Dim i As Long, n As Long, s As String, t2 As String, w(1 To 3) As String, o As Object, k As Integer
 Dim f As Single
 Set o = Me
 w(1) = "x": w(2) = "yy": w(3) = "zzz"
 For i = 1 To 3
  k = i
  f = i / 4
  s = "item " & Quote(Tag(i * 7))
  t2 = Quote(w(i)) & Me.Quote("a" & i) & o.Quote(s)
  n = n + Len(Quote(Tag(i))) + Count(Quote(w(i)) & "!")
  s = s & "|" & Nums(k, i * 100000, f, i / 3) & Tag(k)
 Next i
 T = s & "|" & t2 & "|" & n
End Function
' expect: item '<21>'|3,300000,0.75,1<3>|'zzz''a3''item '<21>''|30

' A result given to a String local, to itself, to an element, and appended.
Function Br(ByVal s As String) As String
 Br = "[" & s & "]"
End Function
Function Two(ByVal a As String, ByVal b As String) As String
 Two = b & "-" & a
End Function
Function T() As String
 Dim i As Long, s As String, u As String, a(1 To 2) As String
 s = "a"
 For i = 1 To 3
  u = Br(s)
  s = Br(s)
  a(1 + i Mod 2) = Two(u, s)
  u = u & Two("p", "q")
 Next i
 T = s & " " & u & " " & a(1) & " " & a(2)
End Function
' expect: [[[a]]] [[[a]]]q-p [[a]]-[[a]] [[[a]]]-[[[a]]]

' Arguments: an Integer to a Long, a Long to a Double (widened in place), a Double to a Long
' (rounded as the call rounds it), a parameter read twice, and one whose argument calls.
Function Lng(ByVal n As Long) As String
 Lng = "L" & n
End Function
Function Dbl(ByVal d As Double) As String
 Dbl = "D" & d
End Function
Function Twice(ByVal s As String) As String
 Twice = s & s
End Function
Function Next1(x As Long) As String
 x = x + 1
 Next1 = "n" & x
End Function
Function T() As String
 Dim i As Long, k As Integer, d As Double, s As String, u As String, c As Long
 For i = 1 To 2
  k = i
  d = i + 0.5
  s = Lng(k) & Dbl(i) & Twice(Lng(i))
  u = Lng(d) & Twice(Next1(c))
 Next i
 T = s & u & " " & c
End Function
' expect: L2D2L2L2L2n2n2 2

' An argument whose parameter the body never reads is still evaluated, with its error.
Function Ign(ByVal n As Long, ByVal s As String) As String
 Ign = "[" & s & "]"
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 3
  s = Ign(10 \ (2 - i), "a")
 Next i
 T = s
End Function
' error: Integer division by zero. @7

' An error in the body comes from the callee's line; a number out of its parameter's range
' from the caller's.
Function Wide(ByVal n As Long) As String
 Wide = "<" & (n * 100000000) & ">"
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 20 To 30
  s = s & Wide(i)
 Next i
 T = s
End Function
' error: Overflow @2

Function Small(ByVal n As Integer) As String
 Small = "<" & n & ">"
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 32760 To 32770
  s = Small(i)
 Next i
 T = s
End Function
' error: Overflow @7

' Deep recursion whose every level calls a Function compiled in place ends in "Out of stack
' space" at that call, as the general path's would.
Function Tg(ByVal n As Long) As String
 Tg = "<" & n & ">"
End Function
Sub Down(ByVal n As Long)
 Dim s As String, i As Long
 For i = 1 To 1
  s = Tg(n)
 Next i
 Down n + 1
End Sub
Function T() As String
 Down 0
End Function
' error: Out of stack space @7

' Subs whose body assigns texts to a String parameter given a String local by reference,
' compiled in place as that assignment: appending, the same variable given twice, an
' element (the call is made), through Me and an object variable, and a parameter of the
' caller given on.
Sub TagTo(s As String, ByVal n As Long)
 s = "<" & n & ">"
End Sub
Sub Grow(s As String, ByVal c As String)
 s = s & c
End Sub
Sub QuoteTo(q As String, s As String)
 q = "'" & s & "'"
End Sub
Sub Twice2(s As String)
 s = s & s
End Sub
Sub Via(r As String, ByVal k As Long)
 Dim i As Long
 For i = 1 To 2
  Grow r, k & ";"
 Next i
End Sub
Function T() As String
 Dim i As Long, t2 As String, g As String, q As String, a(1 To 2) As String, o As Object, w As String
 Set o = Me
 For i = 1 To 3
  TagTo t2, i * 11
  Grow g, t2
  QuoteTo q, t2
  QuoteTo w, w
  Twice2 (g)
  TagTo a(1 + i Mod 2), i
  Me.Grow g, "."
  o.Grow q, "!"
  Via w, i
 Next i
 T = t2 & " " & g & " " & q & " " & a(1) & a(2) & " " & w
End Function
' expect: <33> <11><11>.<22><11><11>.<22>.<33><11><11>.<22><11><11>.<22>.<33>. '<33>'! <2><3> ''''1;1;'2;2;'3;3;

' An error in the Sub's body comes from its line.
Sub Cut(s As String, ByVal k As Long)
 s = Mid$(s, k)
End Sub
Function T() As String
 Dim i As Long, s As String
 s = "abcdef"
 For i = 3 To -1 Step -1
  Cut s, i
 Next i
 T = s
End Function
' error: Invalid value for 'start'. @2
