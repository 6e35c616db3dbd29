' Strings in loops (where the typed code reads and builds them): appending to a text that
' another variable shares, a target that appears more than once on the right, slices and
' searches on their edges, zero bytes, and the errors with their lines.

Function T() As String
 Dim a As String, b As String, i As Long
 For i = 1 To 40
  a = a & "y"
  If i = 20 Then b = a
 Next i
 b = b & "w"
 a = a & "z"
 T = Len(a) & "|" & Right(a, 2) & "|" & Len(b) & "|" & Right(b, 2)
End Function
' expect: 41|yz|21|yw

Function T() As String
 Dim a As String, b As String, i As Long
 a = "abc"
 For i = 1 To 3
  b = a
  b = b & i
  a = a & "-"
 Next i
 T = a & "|" & b
End Function
' expect: abc---|abc--3

Function T() As String
 Dim x As String, i As Long
 x = "ab"
 For i = 1 To 3
  x = x & x
 Next i
 T = Len(x) & x
End Function
' expect: 16abababababababab

Function T() As String
 Dim x As String, i As Long
 For i = 1 To 30
  x = x & Chr(65 + i Mod 26)
 Next i
 For i = 1 To 2
  x = x & Mid(x, 2, 3) & x & Left(x, 1)
 Next i
 T = Len(x) & "|" & Left(x, 8) & "|" & Mid(x, 31, 5) & "|" & Right(x, 6)
End Function
' expect: 132|BCDEFGHI|CDEBC|BCDEBB
' (each pass: x, three from its second, x again, its first)

Function T() As String
 Dim x As String, u As String, i As Long
 u = "<>"
 For i = 1 To 3
  x = Left(u, 1) & x & Right(u, 1)
 Next i
 T = x & "|" & u
End Function
' expect: <<<>>>|<>

Function T() As String
 Dim s As String, e As String, i As Long, r As String
 s = "hello"
 For i = 4 To 7
  r = r & "[" & Mid(s, i) & Mid(s, i, 0) & Left(s, i - 4) & Right(s, i - 4) & "]" & InStr(i, s, e) & InStr(i, s, "o") & InStr(e, e) & InStr(i, e, e) & Len(Mid(s, i, 2))
 Next i
 T = r
End Function
' expect: [lo]45102[oho]55101[helo]60100[helllo]00100

Function T() As String
 Dim s As String, z As String, i As Long, n As Long
 z = Chr(0)
 For i = 1 To 3
  s = s & "a" & z
 Next i
 For i = 1 To Len(s)
  n = n * 10 + Asc(Mid(s, i, 1)) Mod 10 + InStr(i, s, z)
 Next i
 T = Len(s) & "|" & n & "|" & InStr(s, z & "a") & InStr(4, s, Left(z, 1))
End Function
' expect: 6|931536|24

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 3 To 0 Step -1
  n = n + Len(Mid(s, i, 1))
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 2 To 0 Step -1
  n = n + InStr(i, s, "c")
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As String
 Dim x As String, i As Long
 For i = 250 To 260
  x = x & Chr(i)
 Next i
 T = x
End Function
' error: out of range @4

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 1 To 5
  n = n + Asc(Mid(s, i))
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As String
 Dim s As String, x As String, i As Long
 s = "abc"
 For i = 1 To -1 Step -1
  x = x & Left(s, i) & ","
 Next i
 T = x
End Function
' error: Invalid @5

Sub Grow(s As String)
 Dim i As Long
 For i = 1 To 3
  s = s & Len(s)
 Next i
End Sub
Function T() As String
 Dim s As String, u As String
 s = "x"
 u = s
 Grow s
 T = s & "|" & u
End Function
' expect: x123|x

Function Tally() As String
 Static s As String
 Dim i As Long
 For i = 1 To 2
  s = s & "s"
 Next i
 Tally = s
End Function
Function T() As String
 Dim a As String
 a = Tally()
 T = a & "|" & Tally() & "|" & a
End Function
' expect: ss|ssss|ss

Function T() As String
 Dim v As Long, x As String, w As String, i As Long
 v = 5
 For i = 1 To 2
  x = x & v & "n"
  w = w & "v" & i
 Next i
 T = x & "|" & w
End Function
' expect: 5n5n|v1v2

Function T() As String
 Dim x As String, i As Long, n As Long
 For i = 1 To 300
  x = x & "ab" & Chr(65 + i Mod 26)
  If Len(x) > 100 Then
   n = n + Len(x)
   x = ""
  End If
 Next i
 T = n & "|" & Len(x) & "|" & x
End Function
' expect: 816|84|abNabOabPabQabRabSabTabUabVabWabXabYabZabAabBabCabDabEabFabGabHabIabJabKabLabMabNabO

' UCase and LCase of texts in a concatenation: slices, a single letter, the target itself
' (never changed in place: another local shares its text), letters beyond ASCII kept.
Function T() As String
 Dim src As String, w As String, s As String, k As String, i As Long, p As Long
 src = "the Quick brown fOX " & Chr(233)
 p = 1
 For i = 1 To 4
  w = UCase$(Mid$(src, p, InStr(p, src, " ") - p))
  s = s & LCase$(Left$(w, 1)) & UCase(Right$(w, 2)) & "."
  p = InStr(p, src, " ") + 1
 Next i
 k = s
 s = LCase$(s) & UCase$(Mid$(src, p))
 T = w & "|" & Left$(s, Len(s) - 1) & "|" & Asc(Right$(s, 1)) & "|" & k
End Function
' expect: FOX|the.qck.bwn.fox.|233|tHE.qCK.bWN.fOX.

' An argument out of range runs the statement as a tree, which raises the error.
Function T() As String
 Dim src As String, w As String, i As Long
 src = "abc"
 For i = 1 To 0 Step -1
  w = UCase$(Mid$(src, i, 2))
 Next i
 T = w
End Function
' error: @5

' A target written over in place (nobody else holds its text): from a slice of itself, from
' its own text in another case, after another local took a share of it (that one keeps
' its text), and with a Chr alone.
Function T() As String
 Dim w As String, v As String, s As String, i As Long
 w = "abcdefgh"
 For i = 1 To 3
  w = "x" & Mid$(w, 2)
  s = s & w & ","
  v = w
  w = UCase$(w)
  s = s & v & "/" & w & ","
  w = Left$("pqrstuvwxyz", i + 2)
  s = s & w & ","
 Next i
 For i = 1 To 2
  w = Chr(64 + i)
  s = s & w
 Next i
 T = s
End Function
' expect: xbcdefgh,xbcdefgh/XBCDEFGH,pqr,xqr,xqr/XQR,pqrs,xqrs,xqrs/XQRS,pqrst,AB

' Appending cased copies of the target to itself, and a word longer than the target's room,
' which gets a new text.
Function T() As String
 Dim x As String, w As String, i As Long
 x = "ab"
 For i = 1 To 3
  x = x & UCase$(x) & LCase$("Z")
 Next i
 For i = 1 To 2
  w = UCase$(Mid$(x, 1, 10 * i))
 Next i
 T = x & "|" & w
End Function
' expect: abABzABABZzABABZABABZZz|ABABZABABZZABABZABAB

' A Chr alone stored into a local that shares its text, and one out of range (the
' statement then runs as a tree, which raises the error).
Function T() As String
 Dim a As String, b As String, i As Long
 For i = 1 To 3
  a = Chr(64 + i)
  If i = 2 Then b = a
 Next i
 T = a & b & Len(a)
End Function
' expect: CB1

Function T() As String
 Dim x As String, i As Long
 For i = 250 To 260
  x = Chr(i)
 Next i
 T = x
End Function
' error: out of range @4

' Long texts (beyond the pooled sizes) grown by appending a local, by doubling, and while
' another local holds a share taken on the way; bytes all along them are checked.
Function T() As String
 Dim w As String, u As String, x As String, d As String, i As Long, n As Long, bad As Long
 For i = 1 To 120000
  x = Chr(65 + i Mod 26)
  w = w & x
  If i = 50000 Then u = w
 Next i
 For i = 1 To Len(w) Step 997
  If Asc(Mid(w, i, 1)) <> 65 + i Mod 26 Then bad = bad + 1
 Next i
 For i = 1 To Len(u) Step 991
  If Asc(Mid(u, i, 1)) <> 65 + i Mod 26 Then bad = bad + 1
 Next i
 d = "xy"
 For i = 1 To 18
  d = d & d
 Next i
 n = InStr(d, "yy") + InStr(d, "xx")
 T = Len(w) & "|" & Len(u) & "|" & Len(d) & "|" & Right(w, 3) & "|" & Right(u, 2) & "|" & bad & "|" & n
End Function
' expect: 120000|50000|524288|IJK|BC|0|0

' Comparisons of texts: every operator, slices, a cased copy on either side, a Chr, the
' empty text and an unset local, bytes above 127 (unsigned), a text that starts another.
Function T() As String
 Dim w As String, e As String, u As String, s As String, i As Long, n As Long
 u = "ab" & Chr(200)
 For i = 1 To 6
  w = Mid("abcabd", i, 3)
  n = 0
  If w = "abc" Then n = n + 1
  If w <> "abc" Then n = n + 2
  If w > "b" Then n = n + 4
  If w < "b" Then n = n + 8
  If w >= "ca" Then n = n + 16
  If Left(w, 2) <= "ab" Then n = n + 32
  If UCase(w) = "BCA" Then n = n + 64
  If "CAB" = UCase$(w) Then n = n + 128
  s = s & n & ","
 Next i
 If e = "" And e < "a" And Not e > u Then s = s & "empty,"
 If u > "abz" And Left(u, 2) < u And Chr(200) > "z" Then s = s & "high,"
 If Mid(u, 3) = Chr(200) And LCase("AB") = Left(u, 2) Then s = s & "chr"
 T = s
End Function
' expect: 41,70,150,42,6,22,empty,high,chr

' Elements of String arrays: assigned from concatenations, slices, a Chr, the one text of
' another element (shared), an element empty still; read in comparisons, Len and slices;
' an element built from itself; an index out of range raises the error on its line.
Function T() As String
 Dim a(1 To 6) As String, b(0 To 2) As String, i As Long, n As Long, s As String
 For i = 1 To 5
  a(i) = Chr(64 + i) & LCase("XY") & i
 Next i
 For i = 1 To 3
  a(i) = a(i) & Mid(a(i + 1), 2)
  b(i - 1) = a(i)
  If Left(b(i - 1), 1) >= "B" Then n = n + Len(b(i - 1))
 Next i
 a(4) = Chr(33)
 For i = 1 To 6
  s = s & a(i) & "," & Len(a(i)) & ";"
 Next i
 If a(6) = "" And b(2) > b(1) Then s = s & "ok"
 T = s & n
End Function
' expect: Axy1xy2,7;Bxy2xy3,7;Cxy3xy4,7;!,1;Exy5,4;,0;ok14

' Elements compared and measured in place: whole, sliced, empty, against another element.
Function T() As String
 Dim a(1 To 5) As String, i As Long, n As Long, s As String
 For i = 1 To 4
  a(i) = Chr(64 + i) & "bc" & i
 Next i
 For i = 1 To 5
  n = n + Len(a(i)) * 100 + Len(Mid(a(i), 3)) * 10 + Len(Left(a(i), 2))
  If Right(a(i), 2) < "c3" Then s = s & i
  If Left(a(i), 1) < Left(a(6 - i), 1) Then s = s & "<"
  If Mid(a(i), 2, 2) = "bc" Then s = s & "b"
 Next i
 T = n & " " & s
End Function
' expect: 1688 1b2<bbb5<

' Str of a number and Chr measured and searched in place: Len, Asc, InStr; a Chr out of
' range raises its error on its line.
Function T() As String
 Dim i As Long, n As Long, s As String, x As Double
 For i = -2 To 3
  x = i / 4
  n = n + Len(Str(i * 3)) * 100 + Len(Str(x)) + Asc(Chr(65 + i))
  s = s & InStr(Str(i * 55), "5") & InStr(2, "abcabc", Chr(98 + (i Mod 2)))
 Next i
 T = n & " " & s
End Function
' expect: 1618 022402230243

Function T() As Long
 Dim i As Long, n As Long
 For i = 250 To 260
  n = n + Len(Chr(i))
 Next i
 T = n
End Function
' error: 256 is not between 0 and 255 @4

' Asc of a local, a slice, an element and a literal in place; of an empty text the error.
Function T() As Long
 Dim a(1 To 3) As String, s As String, i As Long, n As Long
 s = "Basic": a(1) = "x": a(2) = "yz"
 For i = 1 To 5
  n = n + Asc(s) + Asc(Mid$(s, i, 1)) * 10 + Asc("A") * 1000
  If i < 3 Then n = n + Asc(a(i)) * 100 + Asc(Right(a(i), 1)) * 100000
 Next i
 T = n
End Function
' expect: 24554250

Function T() As Long
 Dim a(1 To 3) As String, i As Long, n As Long
 a(1) = "x": a(2) = "yz"
 For i = 1 To 3
  n = n + Asc(a(i))
 Next i
 T = n
End Function
' error: Invalid value for 'Asc' @5

' Slices of Str's text in concatenations, comparisons, Len and InStr: Trim drops the
' blank, Left, Right and Mid cut it; a negative count raises its error on its line.
Function T() As String
 Dim i As Long, s As String, n As Long, x As Double
 For i = -1 To 2
  x = i * 2.5
  s = s & Trim(Str(i)) & "|" & LTrim(Str(x)) & "|" & Left(Str(i * 11), 2) & Mid(Str(x), 2) & ";"
  If Trim(Str(i)) = "1" Then n = n + 100
  n = n + Len(Trim(Str(x))) * 10 + InStr(Right(Str(i * 123), 2), "3")
 Next i
 T = s & n
End Function
' expect: -1|-2.5|-12.5;0|0| 00;1|2.5| 12.5;2|5| 25;194

Function T() As String
 Dim i As Long, s As String
 For i = 2 To -2 Step -1
  s = s & Left(Str(i), i)
 Next i
 T = s
End Function
' error: Invalid value for 'Left' @4

' A character at a time into a String local: a slice of one byte or none, of a local, an
' element or the target itself; a start of 0 raises its error on its line.
Function T() As String
 Dim s As String, c As String, d As String, a(1 To 2) As String, i As Long, out As String
 s = "abc": a(1) = "xy": d = "pq"
 For i = 1 To 4
  c = Mid$(s, i, 1)
  out = out & "[" & c & "]"
  c = Right(a((i Mod 2) + 1), 1)
  d = Mid$(d, 2, 1)
  out = out & c & Len(Left(s, i - 1)) & d
 Next i
 T = out
End Function
' expect: [a]0q[b]y1[c]2[]y3

Function T() As String
 Dim s As String, c As String, i As Long
 s = "abc"
 For i = 2 To 0 Step -1
  c = Mid$(s, i, 1)
 Next i
 T = c
End Function
' error: Invalid value for 'start' @5

' Elements written over from Chr, literals, locals and integers: empty ones, shared ones
' (another element holds the same text), longer texts than they had; a Chr out of range
' raises its error on its line.
Function T() As String
 Dim a(1 To 3) As String, w As String, i As Long, k As Long, out As String
 w = "ab"
 For k = 1 To 3
  For i = 1 To 3
   a(i) = Chr(64 + i + k) & w & i
  Next i
  a(3) = a(2)
  a(2) = Chr(48 + k) & "-" & k * 1000 & w
  out = out & a(1) & "," & a(2) & "," & a(3) & ";"
 Next k
 T = out
End Function
' expect: Bab1,1-1000ab,Cab2;Cab1,2-2000ab,Dab2;Dab1,3-3000ab,Eab2;

Function T() As String
 Dim a(1 To 2) As String, i As Long
 a(1) = "xx": a(2) = "yy"
 For i = 254 To 257
  a(1) = Chr(i) & "z"
 Next i
 T = a(1)
End Function
' error: 256 is not between 0 and 255 @5

' Space and String as texts: in concatenations, Len, comparisons and UCase, of a code or a
' literal's first byte, short and long (past what they are read in place); a negative
' count, an empty text and a code out of range raise their errors on their lines.
Function T() As String
 Dim i As Long, n As Long, s As String, w As String
 For i = 0 To 3
  s = s & "[" & Space(i) & String(i, 45 + i) & String(2, "xyz") & UCase(String(i, "q")) & "]"
  n = n + Len(Space(i * 100)) + Len(String(i * 20, 65)) + Len(String(300, i + 40))
  If String(i, "a") < "aa" Then n = n + 1000
 Next i
 w = Space(50) & "|"
 T = s & n & Len(w)
End Function
' expect: [xx][ .xxQ][  //xxQQ][   000xxQQQ]392051

Function T() As Long
 Dim i As Long, n As Long
 For i = 2 To -1 Step -1
  n = n + Len(Space(i) & "x")
 Next i
 T = n
End Function
' error: Invalid value for 'Space' @4

Function T() As String
 Dim i As Long, s As String
 For i = 254 To 256
  s = String(2, i) & s
 Next i
 T = s
End Function
' error: 256 is not between 0 and 255 @4

Function T() As Long
 Dim a(1 To 3) As String, i As Long, n As Long
 For i = 1 To 4
  n = n + Len(a(i))
 Next i
 T = n
End Function
' error: out of range @4

Function T() As Long
 Dim a(1 To 3) As String, i As Long, n As Long
 a(2) = "abc"
 For i = 1 To 3
  If Left(a(i), 2 - i) = "a" Then n = n + 1
 Next i
 T = n
End Function
' error: Invalid value for 'Left' @5

Function T() As Long
 Dim a(1 To 3) As String, i As Long, n As Long
 For i = 1 To 4
  a(i) = "w" & i
 Next i
 T = n
End Function
' error: out of range @4

Function T() As Long
 Dim a(1 To 3) As String, i As Long, n As Long
 For i = 3 To 0 Step -1
  n = n + Len(a(i) & "x")
 Next i
 T = n
End Function
' error: out of range @4

' Numbers in concatenations and assigned to texts: Integers, Longs at their limits, and
' Doubles as the general conversion writes them.
Function T() As String
 Dim s As String, w As String, i As Long, k As Integer, x As Double, lo As Long
 lo = -2147483647 - 1
 For i = 1 To 3
  k = -i * 1000
  x = i / 3
  s = s & i & "," & k & "," & x & "," & (x * 1E+20) & "," & (0.5 - i) & ";"
 Next i
 For i = 1 To 2
  w = lo + i - 1
  s = s & w & "|" & 2147483647 & "|" & 0 & "|" & 0.1 + 0.2
 Next i
 T = s
End Function
' expect: 1,-1000,0.333333333333333,3.33333333333333E+19,-0.5;2,-2000,0.666666666666667,6.66666666666667E+19,-1.5;3,-3000,1,1E+20,-2.5;-2147483648|2147483647|0|0.3-2147483647|2147483647|0|0.3

' Two elements compared, and an element with a local.
Function T() As String
 Dim a(0 To 3) As String, b(0 To 3) As String, w As String, i As Long, s As String
 For i = 0 To 3
  a(i) = Chr(97 + i)
  b(i) = Chr(100 - i)
 Next i
 w = "b"
 For i = 0 To 3
  If a(i) < b(i) Then s = s & "<"
  If a(i) = b(3 - i) Then s = s & "="
  If a(i) >= w Then s = s & i
 Next i
 T = s
End Function
' expect: <=<=1=2=3

' A String array whose storage changes inside the loop: ReDim Preserve as a statement of
' the loop, a Sub given the array that makes it larger, ReDim without Preserve; each element read after it
' is the array's of now.
Sub Widen(a() As String, n As Long)
 ReDim Preserve a(1 To n)
 a(n) = "w" & n
End Sub

Function T() As String
 Dim a() As String, i As Long, s As String
 ReDim a(1 To 1)
 For i = 1 To 6
  If i Mod 2 = 0 Then ReDim Preserve a(1 To i) Else Widen a, i
  a(i) = a(i) & Chr(96 + i)
  s = s & a(i) & Len(a(i - (i > 1) * -1)) & ","
 Next i
 For i = 0 To 1
  If i = 0 Then ReDim a(0 To 1)
  s = s & "[" & a(i) & "]"
 Next i
 T = s
End Function
' expect: w1a3,b3,w3c1,d3,w5e1,f3,[][]

' "+" of two texts concatenates as "&" does; with a number on one side it adds (the text
' read as a number), and a text that is no number is a type mismatch.
Function T() As String
 Dim s As String, w As String, a(1 To 3) As String, i As Long, n As String
 For i = 1 To 3
  s = s + "x"
  a(i) = Chr(64 + i) + LCase("Q") + Mid("abc", i, 1)
  w = w + a(i) + "," + s + ";"
 Next i
 n = "12"
 For i = 1 To 3
  n = n + i
 Next i
 T = w + n
End Function
' expect: Aqa,x;Bqb,xx;Cqc,xxx;18

Function T() As String
 Dim s As String, i As Long
 s = "a"
 For i = 1 To 3
  s = s + i
 Next i
 T = s
End Function
' error: Type mismatch: 'a' is not a number @5

Function T() As String
 Dim s As String, u As String, x As String, i As Long, k As Long, n(5) As Long
 s = "abcab"
 u = "ab"
 For i = 0 To 6
  If Left(s, i) = u Then n(0) = n(0) + 1
  If Right(s, i) <> u Then n(1) = n(1) + 1
  If Mid(s, i + 1, 2) > u Then n(2) = n(2) + 1
  If Mid(s, i + 1) < "b" Then n(3) = n(3) + 1
  If Left(s, i) >= Right(s, i) Then n(4) = n(4) + 1
  If "c" <= Mid(s, i + 1, 1) Then n(5) = n(5) + 1
  x = x & IIf(Mid(s, i + 1, 1) = "", "-", "+")
 Next i
 For k = 0 To 5
  x = x & "|" & n(k)
 Next k
 T = x
End Function
' expect: +++++--|1|6|3|4|4|1

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 2 To -1 Step -1
  If Left(s, i) = "a" Then n = n + 1
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 2 To -1 Step -1
  If "c" = Right(s, i) Then n = n + 1
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 3 To 0 Step -1
  If Mid(s, i, 1) <> s Then n = n + 1
 Next i
 T = n
End Function
' error: Invalid @5

Function T() As Long
 Dim s As String, i As Long, n As Long
 s = "abc"
 For i = 1 To 3
  If Mid(s, 1, 2 - i) = "a" Then n = n + 1
 Next i
 T = n
End Function
' error: Invalid @5

' Str of typed numbers in loop code: a blank before a number that has no minus sign.
Function T() As String
 Dim i As Long, k As Integer, x As Double, f As Single, s As String
 For i = -2 To 2
  k = i * 3
  x = i / 4
  f = i * 1.5
  s = s & Str(i) & "|" & Str(k) & "|" & Str(x) & "|" & Str(f) & "|" & Str(i * 100000) & ";"
 Next i
 T = s & Len(Str(7)) & Str(2.5E+20) & Str(-1E-20)
End Function
' expect: -2|-6|-0.5|-3|-200000;-1|-3|-0.25|-1.5|-100000; 0| 0| 0| 0| 0; 1| 3| 0.25| 1.5| 100000; 2| 6| 0.5| 3| 200000;2 2.5E+20-1E-20

' LTrim, RTrim and Trim read in place: blanks only, every text of a table, and the text
' trimmed into itself.
Function T() As String
 Dim w(4) As String, i As Long, s As String, n As Long, u As String
 w(0) = "  a b  ": w(1) = "": w(2) = "   ": w(3) = "x": w(4) = "- y "
 For i = 0 To 4
  u = w(i)
  s = s & "[" & LTrim(u) & "|" & RTrim(w(i)) & "|" & Trim(u) & "]"
  n = n + Len(Trim(u)) * 10 + Len(LTrim(w(i)))
  If Trim(u) = "x" Then n = n + 1000
  u = Trim(u)
  s = s & Len(u)
 Next i
 T = s & " " & n
End Function
' expect: [a b  |  a b|a b]3[||]0[||]0[x|x|x]1[- y |- y|- y]3 1080

' Len of a concatenation: locals, literals, slices, elements, Chr, UCase and numbers of
' every type, measured without making the text; an argument out of range still raises
' its error with its line.
Function T() As String
 Dim w(2) As String, i As Long, n As Long, u As String, d As Double, k As Integer, s As String
 w(0) = "ab": w(1) = "": w(2) = "cdef"
 u = "xyz"
 For i = -2 To 2
  d = i / 4
  k = i * 1000
  n = n + Len(u & w((i + 2) Mod 3)) * 1000 + Len(Left(u, i + 2) & "-" & Chr(65 + i + 2))
  s = s & Len(i & d & k & UCase(u)) & ","
 Next i
 T = n & " " & s
End Function
' expect: 23019 14,15,6,12,11,

Function T() As Long
 Dim u As String, i As Long, n As Long
 u = "abc"
 For i = 2 To -1 Step -1
  n = n + Len(u & Mid(u, i))
 Next i
 T = n
End Function
' error: Invalid @5

' Texts of locals, literals and integers written over the target's own text: not when
' another variable shares it, nor when a text read is the target, nor past its room, and a
' one-byte result is the shared text.
Function T() As String
 Dim s As String, keep As String, i As Long, k As Integer, e As String, all As String
 s = "start"
 For i = -3 To 3
  k = i * 1000
  keep = s
  s = "<" & i & "|" & k & ">"
  If i = 0 Then s = s & e & s & "+" & keep & "+" & keep & "+" & keep
  s = "[" & s & "]"
  e = "" & e
  all = all & keep & "," & Len(s) & "," & ("" & e & Chr(97 + i + 3)) & ";"
 Next i
 T = all & s
End Function
' expect: start,12,a;[<-3|-3000>],12,b;[<-2|-2000>],12,c;[<-1|-1000>],51,d;[<0|0><0|0>+[<-1|-1000>]+[<-1|-1000>]+[<-1|-1000>]],10,e;[<1|1000>],10,f;[<2|2000>],10,g;[<3|3000>]

' Hex and Oct of Integers (their 16 bits) and Longs (32) in a loop's texts: appended,
' stored over a text of the target's own, measured and compared; a Double's is rounded.
Function T() As String
 Dim i As Integer, k As Long, s As String, w As String, n As Long, d As Double
 w = "................"
 For k = -3 To 2
  i = k * 10922
  w = "&H" & Hex(i) & "/" & Oct(k)
  s = s & w & " "
  If Hex(k) = "FFFFFFFE" Then n = n + 100
  n = n + Len(Oct(i)) + Len(Hex(k) & Oct(i))
 Next k
 i = -32767 - 1
 k = -2147483647 - 1
 d = 254.5
 For n = n To n
  s = s & Hex(i) & " " & Oct(i) & " " & Hex(k) & " " & Oct(k) & " " & Hex(d) & " " & n
 Next n
 T = s
End Function
' expect: &H8002/37777777775 &HAAAC/37777777776 &HD556/37777777777 &H0/0 &H2AAA/1 &H5554/2 8000 100000 80000000 20000000000 FE 185

' Hex and Oct of a Double or Single in a loop: rounded half to even to a Long first.
Function T() As String
 Dim d As Double, f As Single, s As String
 For d = -2.5 To 3 Step 0.5
  f = d * 2
  s = s & Hex(d) & "," & Oct(f) & "," & Len(Hex(d + 0.25)) & " "
 Next d
 T = s
End Function
' expect: FFFFFFFE,37777777773,8 FFFFFFFE,37777777774,8 FFFFFFFE,37777777775,8 FFFFFFFF,37777777776,8 0,37777777777,1 0,0,1 0,1,1 1,2,1 2,3,1 2,4,1 2,5,1 3,6,1 

' Past the Long range the rounding raises its error on its line.
Function T() As Long
 Dim d As Double, e As Double, n As Long
 e = 2147483646
 For d = e To e + 3
  n = n + Len(Hex(d))
 Next d
 T = n
End Function
' error: Overflow @5
