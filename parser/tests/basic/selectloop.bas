' Select Case in loops (where the typed code tests it): every kind of Case test, lists
' and ranges on one line, Integer, Long and Double selectors against items of the other
' types, bodies that leave the loop, and the errors with their lines.

Function T() As String
 Dim i As Long, a As Long, b As Long, c As Long, d As Long, e As Long, f As Long
 For i = -3 To 30
  Select Case i
   Case 0
    a = a + 1
   Case 1, 3, 5 To 7
    b = b + i
   Case Is > 25, Is < -2
    c = c + i
   Case 10 To 12, Is == 15
    d = d + i
   Case Is <> 20
    e = e + 1
   Case Else
    f = f + i
  End Select
 Next i
 T = a & "|" & b & "|" & c & "|" & d & "|" & e & "|" & f
End Function
' expect: 1|22|137|48|17|20

' Is <= and Is >= with a body left empty; no Else: nothing runs.
Function T() As String
 Dim i As Integer, n As Long, s As String
 For i = 1 To 9
  Select Case i
   Case Is <= 2
   Case Is >= 8
    n = n + 100
   Case 4
    s = s & i
  End Select
 Next i
 T = n & "|" & s
End Function
' expect: 200|4

' Double selectors against Long items and Long selectors against Double items compare as
' Doubles, as the tree does.
Function T() As String
 Dim i As Long, x As Double, s As String
 For i = 1 To 8
  x = i / 2
  Select Case x
   Case 1
    s = s & "a"
   Case 2 To 3
    s = s & "b"
   Case Is > 3.5
    s = s & "c"
   Case Else
    s = s & "."
  End Select
  Select Case i
   Case 2.5 To 4.5
    s = s & "x"
   Case 6.0
    s = s & "y"
  End Select
 Next i
 T = s
End Function
' expect: .a.xbxbby.c

' Items that are locals and expressions; nested Selects; Exit For from a body.
Function T() As String
 Dim i As Long, j As Long, lo As Long, hi As Long, n As Long
 lo = 3
 hi = 6
 For i = 1 To 100
  Select Case i Mod 10
   Case lo To hi
    For j = 1 To 3
     Select Case j * i
      Case Is > 50
       n = n + 1000
      Case 2 * lo
       n = n + 7
     End Select
    Next j
   Case hi + 3
    If i > 50 Then Exit For
  End Select
 Next i
 T = n & "|" & i
End Function
' expect: 33014|59

' A Case item calling a Function: each call made once, in order, up to the test that holds.
Function Seen(ByVal k As Long) As Long
 Static calls As Long
 calls = calls + 1
 Seen = k * 100 + calls
End Function
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 3
  Select Case i
   Case Seen(0) - 100 * (Seen(0) \ 100)
    s = s & "a"
   Case Is < 3
    s = s & "b"
   Case Else
    s = s & "c" & Seen(9)
  End Select
 Next i
 T = s
End Function
' expect: abc907

' A String selector runs as the tree.
Function T() As String
 Dim i As Long, s As String, w As String
 For i = 1 To 4
  w = Chr(96 + i)
  Select Case w
   Case "b", "d"
    s = s & UCase(w)
   Case Else
    s = s & w
  End Select
 Next i
 T = s
End Function
' expect: aBcD

' An error in the selector is on the Select line; one in a Case item on its Case line.
Function T() As Long
 Dim i As Long, n As Long
 For i = 1 To 100000 Step 20000
  Select Case i * 50000
   Case Is > 0
    n = n + 1
  End Select
 Next i
 T = n
End Function
' error: Overflow @4

Function T() As Long
 Dim i As Long, d As Long, n As Long
 d = 2
 For i = 1 To 5
  Select Case i
   Case 1
    n = n + 1
   Case 12 \ d
    n = n + 10
  End Select
  d = d - 1
 Next i
 T = n
End Function
' error: division by zero @8

' A constant selector, and a selector that is an expression of the loop's variable.
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 3
  Select Case 2
   Case i
    s = s & "=" & i
  End Select
  Select Case (i * 3) Mod 4
   Case 1 To 2
    s = s & "r"
   Case Else
    s = s & "e"
  End Select
 Next i
 T = s
End Function
' expect: e=2rr

' Texts: String locals, literals and slices against each kind of Case test, letter case
' told apart, and no Case Else.
Function T() As String
 Dim words(7) As String, i As Long, w As String, r As String, k As Long
 words(0) = "apple": words(1) = "Pear": words(2) = "plum": words(3) = "fig"
 words(4) = "": words(5) = "kiwi": words(6) = "zebra": words(7) = "12"
 For i = 0 To 23
  w = words(i Mod 8)
  Select Case w
   Case "apple"
    r = r & "A"
   Case "pear", "plum"
    r = r & "P"
   Case ""
    r = r & "_"
   Case "b" To "g"
    r = r & "R"
   Case Is >= "z"
    r = r & "Z"
   Case "12"
    r = r & "N"
   Case Else
    r = r & "?"
  End Select
  Select Case Mid$(w, 2, 1)
   Case "i"
    k = k + 1
   Case Is < "e", Is > "p"
    k = k + 10
  End Select
 Next i
 T = r & " " & k
End Function
' expect: A?PR_?ZNA?PR_?ZNA?PR_?ZN 66

' An item that reads a slice out of range: the statement's error and its line.
Function T() As Long
 Dim i As Long, s As String, n As Long
 s = "abc"
 For i = 3 To 0 Step -1
  Select Case "b"
   Case Mid$(s, i, 1)
    n = n + 1
  End Select
 Next i
 T = n
End Function
' error: Invalid value for 'start'. @6

' A selector that calls: the call is made once per Select, before any test, and the tests
' read what the callee changed (its by-reference argument); a callee that counts its calls;
' a call in a Case item, which the tree evaluates only when the tests before it failed.
Function Bump(x As Long) As Long
 x = x + 10
 Bump = x Mod 4
End Function
Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Function Half(ByVal v As Long) As Long
 Half = v \ 2
End Function
Function T() As String
 Dim i As Long, k As Long, s As String
 For i = 1 To 6
  k = i
  Select Case Bump(k)
   Case k Mod 4
    s = s & "a"
   Case 1 To 2
    s = s & "b"
   Case Else
    s = s & "c"
  End Select
  Select Case Tick() * 2
   Case Is > 10
    s = s & ">"
   Case Half(i * 8), 6
    s = s & "="
  End Select
  s = s & k & ","
 Next i
 T = s & Tick()
End Function
' expect: a11,a12,a=13,a14,a15,a>16,7

' An error in a test after the selector's call, with its line; caught, the selector's
' callee was called once for each Select run, the failing one included.
Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Function T() As Long
 Dim i As Long, k As Integer, j As Integer, s As Long
 k = 32760
 For i = 1 To 10
  j = i
  Select Case Tick()
   Case k + j
    s = s + 1
  End Select
 Next i
 T = s
End Function
' error: Overflow @12

Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Function T() As String
 Dim i As Long, k As Integer, j As Integer, s As Long
 k = 32760
 Try
  For i = 1 To 10
   j = i
   Select Case Tick()
    Case k + j
     s = s + 1
   End Select
  Next i
 Catch
  T = "caught at " & i & ", next call " & Tick()
 End Try
End Function
' expect: caught at 8, next call 9
