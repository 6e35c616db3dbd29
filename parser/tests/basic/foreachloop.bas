' For Each over arrays of numbers in loop code: every element type, nesting, Exit For and
' Exit Do, elements changed ahead by the body, calls in the body, the variable's value
' after the loop, and the shapes that stay with the tree (another variable type, two
' dimensions, an array dimensioned again in the body, none dimensioned) with their errors.

Function T() As String
 Dim a(1 To 5) As Integer, b(0 To 3) As Long, c(1 To 3) As Single, d(-2 To 2) As Double
 Dim x As Integer, y As Long, z As Single, w As Double, i As Long
 Dim sa As Long, sb As Long, sc As Single, sd As Double
 For i = 1 To 5
  a(i) = i * 3
  d(i - 3) = i / 4
 Next i
 For i = 0 To 3
  b(i) = 1000 * i - 7
 Next i
 c(1) = 0.1: c(2) = 2.5: c(3) = -1.25
 For i = 1 To 2
  For Each x In a
   sa = sa + x
  Next x
  For Each y In b
   sb = sb + y
  Next
  For Each z In c
   sc = sc + z
  Next
  For Each w In d
   sd = sd + w * w
  Next w
 Next i
 T = sa & " " & sb & " " & sc & " " & sd & " last " & x & " " & y & " " & z & " " & w
End Function
' expect: 90 11944 2.7 6.875 last 15 2993 -1.25 1.25

' Nested over one array; Exit For leaves the inner loop only; Exit Do leaves both.
Function T() As String
 Dim a(1 To 4) As Long, x As Long, y As Long, n As Long, pairs As Long, k As Long
 For k = 1 To 4
  a(k) = k
 Next k
 For Each x In a
  For Each y In a
   If y > x Then Exit For
   pairs = pairs + 1
  Next y
 Next x
 Do
  For Each x In a
   n = n + x
   If x = 3 Then Exit Do
  Next x
  n = -1000
 Loop
 T = pairs & " " & n & " " & x & " " & y
End Function
' expect: 10 6 3 4

' The body writes elements not reached yet and calls a Function with the variable: the
' loop reads each element as it comes to it.
Function Sq(ByVal v As Long) As Long
 Sq = v * v
End Function
Function T() As String
 Dim a(1 To 6) As Long, x As Long, s As Long, i As Long, seen As String
 For i = 1 To 6
  a(i) = i
 Next i
 i = 1
 For Each x In a
  If i < 6 Then a(i + 1) = a(i + 1) + x
  s = s + Sq(x)
  i = i + 1
 Next x
 For Each x In a
  seen = seen & x & ","
 Next x
 T = s & " " & seen
End Function
' expect: 812 1,3,6,10,15,21,

' Shapes the tree runs: a variable of another type, two dimensions, the array
' dimensioned again (larger) in the body: the loop goes through as many elements as it
' had when it started.
Function T() As String
 Dim a(1 To 3) As Long, m(1 To 2, 1 To 3) As Long, g() As Long, v As Double, x As Long, s As Double
 Dim i As Long, j As Long, n As Long
 For i = 1 To 3
  a(i) = i * 10
  For j = 1 To 2
   m(j, i) = i * j
  Next j
 Next i
 For Each v In a
  s = s + v / 4
 Next v
 For Each x In m
  n = n + x
 Next x
 ReDim g(1 To 2)
 g(1) = 1: g(2) = 2
 For Each x In g
  If UBound(g) < 4 Then ReDim Preserve g(1 To UBound(g) + 1): g(UBound(g)) = x * 100
  n = n + x
 Next x
 T = s & " " & n & " " & UBound(g)
End Function
' expect: 15 21 4

' An overflow in the body, with its line.
Function T() As Integer
 Dim a(1 To 3) As Integer, x As Integer, s As Integer
 a(1) = 20000: a(2) = 20000: a(3) = 1
 For Each x In a
  s = s + x
 Next x
 T = s
End Function
' error: Overflow @5

' An array never dimensioned has no elements to go through.
Function T() As Long
 Dim g() As Long, x As Long, s As Long
 s = 1
 For Each x In g
  s = s + x
 Next x
 T = s
End Function
' expect: 1

' Over Strings: each text shared with the variable, an element never set read as "", the
' body changing an element not reached yet and the variable itself, Exit For, and the
' variable's text after the loop.
Function T() As String
 Dim names(0 To 4) As String, s As String, all As String, n As Long, i As Long
 names(0) = "ann": names(1) = "bo": names(3) = "cy": names(4) = "dee"
 For Each s In names
  all = all & "[" & s & "]"
  If s = "bo" Then names(3) = UCase(names(3)) & s
  s = s & "!"
  n = n + Len(s)
 Next s
 For i = 1 To 2
  For Each s In names
   If Left(s, 1) = "C" Then Exit For
  Next s
 Next i
 T = all & " " & n & " " & s & " " & names(0)
End Function
' expect: [ann][bo][][CYbo][dee] 17 CYbo ann
