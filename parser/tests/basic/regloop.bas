' Loop code that keeps its locals in registers and reaches typed arrays directly: element
' reads and writes, arrays changed by statements run as trees, locals shared with calls,
' by-reference arguments, statics and errors with their lines.

' A sieve on an Integer array: typed element reads and writes in nested loops.
Function T() As String
 Dim flags(1000) As Integer
 Dim i As Long, j As Long, n As Long
 For i = 2 To 1000
  If flags(i) = 0 Then
   n = n + 1
   For j = i + i To 1000 Step i
    flags(j) = 1
   Next j
  End If
 Next i
 T = n & " " & flags(997) & " " & flags(999) & " " & i & " " & j
End Function
' expect: 168 0 1 1001 1994

' A bubble sort of Longs, elements of Doubles read and written with a lower bound.
Function T() As String
 Dim a(1 To 50) As Long, d(-3 To 3) As Double
 Dim i As Long, j As Long, tmp As Long, seed As Long, ok As Long
 seed = 7
 For i = 1 To 50
  seed = (seed * 1103 + 12345) Mod 65536
  a(i) = seed
 Next i
 For i = 1 To 49
  For j = 1 To 50 - i
   If a(j) > a(j + 1) Then
    tmp = a(j)
    a(j) = a(j + 1)
    a(j + 1) = tmp
   End If
  Next j
 Next i
 ok = 1
 For i = 1 To 49
  If a(i) > a(i + 1) Then ok = 0
 Next i
 d(-3) = 1
 For i = -2 To 3
  d(i) = d(i - 1) * 1.5 + i
 Next i
 T = ok & " " & a(1) & " " & a(50) & " " & d(3)
End Function
' expect: 1 994 64674 -0.609375

' Arrays changed by statements that run as trees: the loop goes on with the new elements.
Function T() As String
 Dim a() As Long, i As Long, s As Long
 ReDim a(2)
 For i = 1 To 6
  If i = 3 Then ReDim Preserve a(10)
  a(i) = i
  s = s + a(i)
 Next i
 T = s & " " & UBound(a) & " " & a(6) & " " & a(2)
End Function
' expect: 21 10 6 2

' An element stored in an Integer array from a Long beyond its range: the tree's error.
Function T()
 Dim a(5) As Integer, i As Long
 For i = 1 To 5
  a(i) = i * 10000
 Next i
 T = a(3)
End Function
' error: @4

' Subscripts out of range in a typed store and a typed read carry their lines.
Function T()
 Dim a(5) As Integer, i As Long
 For i = 0 To 10
  a(i) = i
 Next i
 T = 0
End Function
' error: 32736 @4

Function T()
 Dim a(1 To 5) As Double, i As Long, x As Double
 For i = 5 To 0 Step -1
  x = x + a(i) * 2
 Next i
 T = x
End Function
' error: 32736 @4

' Division by zero in the third pass of a loop, on its own line.
Function T()
 Dim i As Long, n As Long
 For i = 1 To 5
  n = n + 1
  n = n + 100 \ (i - 3)
 Next i
 T = n
End Function
' error: ivision @5

' An Integer local given a Long beyond its range inside a loop.
Function T()
 Dim i As Long, k As Integer
 For i = 1 To 5
  k = i * 10000
 Next i
 T = k
End Function
' error: @4

' Two by-reference arguments on the same variable: both see every change.
Sub Twice(a As Long, b As Long)
 Dim i As Long
 For i = 1 To 3
  a = a + 1
  b = b + 10
 Next i
End Sub
Function T()
 Dim x As Long
 Twice x, x
 T = x
End Function
' expect: 33

' A by-reference argument as the loop variable: the caller sees its last value.
Sub Count(n As Long, total As Long)
 For n = 1 To 5
  total = total + n
 Next n
End Sub
Function T() As String
 Dim k As Long, s As Long
 Count k, s
 T = k & " " & s
End Function
' expect: 6 15

' A static local changed by recursive calls from inside the loop, with many polls while
' it is held: what the calls wrote stays.
Function Depth(k As Long) As Long
 Static calls As Long
 Dim i As Long, j As Long
 For i = 1 To 3
  calls = calls + 1
  If k > 0 Then j = Depth(k - 1)
 Next i
 Depth = calls
End Function
Function T()
 T = Depth(6)
End Function
' expect: 3279

' The function's result held by the loop, and Exit Function from inside it.
Function T() As Long
 Dim i As Long
 For i = 1 To 100
  T = T + i
  If i = 10 Then Exit Function
 Next i
 T = -1
End Function
' expect: 55

' A loop's locals read and changed by a procedure it calls through an array argument.
Sub Bump(b() As Long, k As Long)
 b(k) = b(k) + 100
End Sub
Function T() As String
 Dim a(4) As Long, i As Long, s As Long
 For i = 0 To 4
  a(i) = i
  Bump a, i
  s = s + a(i)
 Next i
 T = s & " " & a(4)
End Function
' expect: 510 104

' Integer and Double locals next to Longs: ranges, conversions and a Do loop.
Function T() As String
 Dim i As Integer, n As Long, x As Double, k As Integer
 Do While i < 300
  i = i + 7
  n = n + i * 100
  x = x + i / 8
  k = k Xor i
 Loop
 T = i & " " & n & " " & x & " " & k
End Function
' expect: 301 662200 827.75 276

' Atn, Cos, Exp, Log, Sin and Tan of Integers, Longs, Singles and Doubles (their results
' Doubles), and their errors.
Function T() As String
 Dim i As Long, x As Double, s As Single, k As Integer, a As Double, b As Double
 For i = 1 To 50
  x = i / 7
  s = x
  k = i
  a = a + Sin(x) * Cos(s) + Atn(k) - Tan(x / 10)
  b = b + Log(i) + Exp(-x) + Sin(i)
 Next i
 T = a & "|" & b
End Function
' expect: 56.503685381692|154.885397272398

Function T() As Double
 Dim i As Long, x As Double
 For i = 3 To 0 Step -1
  x = x + Log(i)
 Next i
 T = x
End Function
' error: Invalid floating-point operation. @4

Function T() As Double
 Dim i As Long, x As Double
 For i = 1 To 1000 Step 100
  x = x + Exp(i)
 Next i
 T = x
End Function
' error: Floating-point overflow. @4

' Powers of Integers, Longs, Singles and Doubles (a Double each time), and their errors.
Function T() As String
 Dim i As Long, k As Integer, s As Single, x As Double, a As Double, b As Double
 For i = -4 To 6
  k = i
  s = i / 4
  x = i * 1.5
  a = a + k ^ 2 + 2 ^ i + x ^ 3
  If i > 0 Then b = b + s ^ 0.5 + i ^ -1 + (i ^ 2) ^ 0.25
 Next i
 T = a & "|" & b
End Function
' expect: 1399.8125|18.6977331353374

' Loop code's powers are the trees' to the bit (Val keeps a statement from loop code).
Function T() As Long
 Dim i As Long, k As Long, bad As Long, x As Double, a As Double, b As Double
 Dim e(2) As Double
 e(0) = 2: e(1) = 0.5: e(2) = 1.7
 For i = 1 To 3000
  x = i / 7 + 0.1
  For k = 0 To 2
   a = x ^ e(k)
   b = x ^ Val(Str$(e(k)))
   If a <> b Then bad = bad + 1
  Next k
 Next i
 T = bad
End Function
' expect: 0

Function T() As Double
 Dim i As Long, x As Double
 For i = 2 To -2 Step -1
  x = x + i ^ -1
 Next i
 T = x
End Function
' error: Division by zero. @4

Function T() As Double
 Dim i As Long, x As Double
 For i = 1 To 3
  x = x + (1 - i) ^ 0.5
 Next i
 T = x
End Function
' error: Invalid floating-point operation. @4

Function T() As Double
 Dim i As Long, x As Double
 For i = 100 To 400 Step 100
  x = 10 ^ i
 Next i
 T = x
End Function
' error: Floating-point overflow. @4

' Branches without an Else, nested and chained, in loop code: the end of a nested If lands
' where the outer branch's jump would have been; an error after them keeps its line.
Function T() As String
 Dim i As Long, a As Long, b As Long, c As Long, d As Long, e As Long
 For i = 1 To 30
  If i > 3 Then a = a + 1
  If i Mod 2 = 0 Then
   If i Mod 3 = 0 Then b = b + 1
  End If
  If i < 10 Then
   c = c + 1
  ElseIf i < 20 Then
   c = c + 10
  End If
  Select Case i Mod 4
   Case 0
    d = d + 1
   Case 1, 2
    If i > 20 Then d = d + 100
  End Select
  If i = 25 Then e = e + 1 Else e = e + 2
 Next i
 T = a & " " & b & " " & c & " " & d & " " & e
End Function
' expect: 27 5 109 607 59

Function T() As Long
 Dim i As Long, n As Integer
 For i = 1 To 40000
  If i > 2 Then n = n + 1
 Next i
 T = n
End Function
' error: Overflow: the result does not fit its type. @4

' And and Or of comparisons in conditions, nested, in Ifs and Do loops: the truth as the
' bitwise operators give it, and every side still evaluated where it could raise an error
' or call.
Function T() As String
 Dim i As Long, k As Long, a As Long, b As Long, c As Long, d As Long, e As Long, x As Double
 For i = 1 To 60
  k = i Mod 10
  x = i / 7
  If k = 1 Or k = 2 Then a = a + 1
  If (k >= 3 And k <= 6) Or x > 7.5 Then b = b + 1
  If (k = 0 Or k = 9) And (i > 30 Or x < 1) Then c = c + 1
  If Not (k = 4 And i > 10) Then d = d + 1
 Next i
 i = 0
 Do
  i = i + 1
 Loop Until i >= 7 And (i Mod 3 = 0 Or i > 100)
 e = i
 Do While e < 40 Or e Mod 2 = 1
  e = e + 5
 Loop
 T = a & " " & b & " " & c & " " & d & " " & e
End Function
' expect: 12 28 6 55 44

Function Hit(n As Long) As Long
 n = n + 1
 Hit = 1
End Function
Function T() As String
 Dim i As Long, n As Long, m As Long
 For i = 1 To 10
  If i > 0 Or Hit(n) > 0 Then m = m + 1
 Next i
 T = m & " " & n
End Function
' expect: 10 10

Function T() As Long
 Dim i As Long, n As Long, y As Long
 y = 30000
 For i = 1 To 3
  If i > 0 Or y * 100000 > 5 Then n = n + 1
 Next i
 T = n
End Function
' error: Overflow: the result does not fit its type. @5

' For over a Double: a fractional step up and down, Long and Single bounds, the default
' step, a body that moves the variable, Exit For, and the variable's value after the loop
' (one step past the end, as the sums made it).
Function T() As String
 Dim x As Double, y As Double, n As Long, s As Double, lo As Long, f As Single
 lo = -2
 f = 1.5
 For x = 0 To 1 Step 0.1
  n = n + 1
  s = s + x
 Next x
 For y = 3 To lo Step -0.75
  s = s + y * 10
 Next y
 For x = lo To f
  s = s + x * 100
  If x > 0 Then x = x + 0.25
 Next
 For y = 0.5 To 1000
  If y > 4 Then Exit For
  n = n + 100
 Next y
 T = n & " " & s & " " & x & " " & y
End Function
' expect: 411 -142 2.25 4.5

' A Double counter whose step passes the largest Double: the overflow on the For's line.
Function T() As Double
 Dim x As Double, n As Long
 For x = 1E+308 To 1.7E+308 Step 6E+307
  n = n + 1
 Next x
 T = x
End Function
' error: Floating-point overflow @3

' LBound and UBound in loop code: For bounds over a local array, an array argument and
' the first dimension of two; bounds read afresh after a ReDim in the loop; an array
' never dimensioned raises the tree's error with its line.
Function Total(a() As Double) As Double
 Dim i As Long
 For i = LBound(a) To UBound(a)
  Total = Total + a(i)
 Next i
End Function
Function T() As String
 Dim v(-1 To 3) As Double, m(2 To 4, 0 To 9) As Long, g() As Long, i As Long, n As Long
 For i = LBound(v) To UBound(v)
  v(i) = i * 1.5
 Next i
 For i = LBound(m) To UBound(m)
  n = n + i
 Next i
 For i = 1 To 3
  ReDim g(i To i * 3)
  n = n + (UBound(g) - LBound(g)) * 100
 Next i
 T = Total(v) & " " & n
End Function
' expect: 7.5 1209

Function T() As Long
 Dim g() As Long, i As Long, n As Long
 For i = 1 To 3
  n = n + i
  If n > 3 Then n = n + UBound(g)
 Next i
 T = n
End Function
' error: Index out of range @5

' IIf of typed values in loop code: Long, Integer and Double branches, a Double condition,
' nested; a branch not chosen that would fail (a division by zero) gives no error, as the
' tree computes only the chosen one; branches of two types and a branch that calls stay
' with the tree; an error in the chosen branch has its line.
Function Cnt(ByVal v As Long) As Long
 Static n As Long
 n = n + 1
 Cnt = n + v
End Function
Function T() As String
 Dim i As Long, n As Long, k As Integer, d As Double, x As Double, s As Double, c As Long
 For i = -3 To 3
  k = i
  d = i / 2
  n = n + IIf(i Mod 3 = 0, 100, IIf(i > 0, 10, 1))
  s = s + IIf(d, 1 / d, 1000.5) + IIf(k < 0, -k * 0.5, k * 2.5)
  x = x + IIf(i > 0, i, 0.25)
  c = c + IIf(i = 2, Cnt(i), 0)
 Next i
 T = n & " " & s & " " & x & " " & c
End Function
' expect: 322 1018.5 7 3

Function T() As Long
 Dim i As Long, k As Integer, n As Long
 For i = 1 To 5
  k = 16000 * i
  n = n + IIf(i < 3, k, 0)
 Next i
 T = n
End Function
' error: Overflow @4

' LBound and UBound of a dimension a literal names; a dimension the array lacks raises
' the tree's error with its line.
Function T() As String
 Dim m(2 To 4, -1 To 6) As Double, i As Long, j As Long, n As Long
 For i = LBound(m, 1) To UBound(m, 1)
  For j = LBound(m, 2) To UBound(m, 2)
   n = n + i * j
  Next j
 Next i
 T = n & " " & (UBound(m, 2) - LBound(m, 2))
End Function
' expect: 180 7

Function T() As Long
 Dim m(2 To 4, -1 To 6) As Double, i As Long, n As Long
 For i = 1 To 3
  n = n + i
  If i = 3 Then n = n + UBound(m, 3)
 Next i
 T = n
End Function
' error: Index out of range @5
