' Operators, numeric types, conversions on assignment, literals and constants.

Function T() As Long
 T = 1 + 2 * 3
End Function
' expect: 7

Function T() As Long
 T = (1 + 2) * 3
End Function
' expect: 9

Function T() As Long
 T = -2 ^ 2
End Function
' expect: -4

Function T() As Double
 T = 2 ^ 10
End Function
' expect: 1024

Function T() As Long
 T = 7 \ 2
End Function
' expect: 3

Function T() As Long
 T = -7 \ 2
End Function
' expect: -3

Function T() As Long
 T = 7 Mod 3
End Function
' expect: 1

Function T() As Long
 T = -7 Mod 3
End Function
' expect: -1

Function T() As Double
 T = 7 / 2
End Function
' expect: 3.5

' Into a Long: 3.5 rounds half to even.
Function T() As Long
 T = 7 / 2
End Function
' expect: 4

Function T() As Long
 T = 5 / 2
End Function
' expect: 2

Function T() As Long
 T = 10 - 4 - 3
End Function
' expect: 3

Function T() As Long
 T = &HFF + &O17
End Function
' expect: 270

Function T() As Long
 T = 5 And 3
End Function
' expect: 1

Function T() As Long
 T = 5 Or 3
End Function
' expect: 7

Function T() As Long
 T = 5 Xor 3
End Function
' expect: 6

Function T() As Long
 T = Not 0
End Function
' expect: -1

Function T() As Long
 T = 3 > 2
End Function
' expect: -1

Function T() As Long
 T = 3 < 2
End Function
' expect: 0

Function T() As Long
 T = 2 = 2
End Function
' expect: -1

Function T() As Long
 T = 2 <> 2
End Function
' expect: 0

Function T() As Long
 T = Abs(-5)
End Function
' expect: 5

Function T() As Long
 T = Int(2.7)
End Function
' expect: 2

Function T() As Long
 T = Sgn(-3)
End Function
' expect: -1

Function T() As Long
 T = IIf(1 > 2, 10, 20)
End Function
' expect: 20

Function T() As Integer
 Dim a As Integer
 a = 2.5
 T = a
End Function
' expect: 2

Function T() As Integer
 Dim a As Integer
 a = 3.5
 T = a
End Function
' expect: 4

Function T() As Long
 Dim a As Long
 a = 100000
 T = a * 3
End Function
' expect: 300000

Function T() As Double
 Dim c As Currency
 c = 1.25
 T = c * 2
End Function
' expect: 2.5

Function T()
 Dim a As Integer
 a = 32767
 a = a + 1
 T = a
End Function
' error: Overflow @4

Function T()
 Dim a As Long
 a = 0
 T = 10 \ a
End Function
' error: ivision @4

Function T()
 Const k = 6
 T = k * 7
End Function
' expect: 42

Function T()
 Const k% = 100000
 T = k
End Function
' error: out of the range of Integer @2

Function T() As Single
 Dim x%
 Dim y!
 x = 7
 y = x / 2
 T = y
End Function
' expect: 3.5

' Integer literals are Long.
Function T() As Long
 Dim i As Integer
 i = 32767
 T = i + 1
End Function
' expect: 32768

Function T() As Long
 T = 32767 + 1
End Function
' expect: 32768

Function T() As String
 T = Hex(-1) & " " & Hex(255) & " " & Oct(8)
End Function
' expect: FFFFFFFF FF 10

Function T() As String
 Dim i As Integer
 i = -1
 T = Hex(i)
End Function
' expect: FFFF

Function T() As String
 Dim i As Integer, k As Long, s As String
 Dim j As Long
 i = -1
 For j = 0 To 1
  k = 2147483646 + j
  s = s & Hex(k) & " " & Oct(k) & " "
 Next j
 T = s & Hex(0) & " " & Oct(i) & " " & Hex(2.5) & " " & Hex(3.5) & " " & Oct(-2147483647 - 1) & " " & Hex(48879)
End Function
' expect: 7FFFFFFE 17777777776 7FFFFFFF 17777777777 0 177777 2 4 20000000000 BEEF

' Constants convert a Long to Integer, Single or Double and a Double to Single; other
' pairs are refused.
Function T()
 Const C@ = 1
 T = C
End Function
' error: Error in variable declaration @2

Function T()
 Const D@ = 1.5
 T = D
End Function
' error: Error in variable declaration @2

Function T()
 Const k% = 1.5
 T = k
End Function
' error: Error in variable declaration @2

Function T() As String
 Const a! = 1
 Const b# = 2
 Const c! = 2.5
 Const d% = -7
 T = a + b + c & " " & d
End Function
' expect: 5.5 -7

Function T()
 Const k% = -32769
 T = k
End Function
' error: Constant 'k' is out of the range of Integer @2

' The elementary functions and powers: known values, and the exact ones exact.
Function T() As String
 Dim i As Long, s As String
 For i = 1 To 2
  s = s & Exp(i) & " " & Log(10 * i) & " " & Sin(i) & " " & Cos(i) & " " & i ^ 0.1 & " " & (i + 1) ^ -1.5 & "|"
 Next i
 T = s & (Exp(0) = 1 And Log(1) = 0 And Cos(0) = 1 And Sin(0) = 0 And 2 ^ 10 = 1024 And 10 ^ 3 = 1000 And 4 ^ 0.5 = 2)
End Function
' expect: 2.71828182845905 2.30258509299405 0.841470984807897 0.54030230586814 1 0.353553390593274|7.38905609893065 2.99573227355399 0.909297426825682 -0.416146836547142 1.07177346253629 0.192450089729875|-1

' Sines, cosines and arctangents from the tiny to the huge (past the reductions' ranges
' too), exponentials near the ends of the range (one subnormal), logarithms of a
' subnormal and near 1 and 2.
Function T() As String
 Dim i As Long, x As Double, s As String
 Dim xs(1 To 8) As Double
 xs(1) = 1E-30: xs(2) = -0.5: xs(3) = 3.14159265358979: xs(4) = 127.9: xs(5) = 1400000.5: xs(6) = 2E+6: xs(7) = -2E+9: xs(8) = 1E+300
 For i = 1 To 8
  x = xs(i)
  s = s & Sin(x) & " " & Cos(x) & " " & Atn(x) & "|"
 Next i
 T = s & Exp(-707.9) & " " & Exp(-740) & " " & Exp(708.5) & " " & Log(1E-310) & " " & Log(0.999999) & " " & Log(1.9999999)
End Function
' expect: 1E-30 1 1E-30|-0.479425538604203 0.877582561890373 -0.463647609000806|3.23108914886517E-15 -1 1.26262725567891|0.786609682554353 -0.617450570743715 1.56297787782016|-0.000589833885828127 0.999999826047978 1.57079561250944|-0.65571431556347 0.755009096875746 1.5707958267949|-0.914710458649041 0.40410985738789 -1.5707963262949|-0.817881912115909 -0.575386111957549 1.5707963267949|3.65541138961501E-308 4.1995579896506E-322 4.98471609944417E+307 -713.801378828154 -1.00000050002909E-06 0.693147130559944

' \ and Mod by constants (typed code multiplies instead of dividing) agree with the same
' by a variable divisor for dividends of every size and sign, the ends of the range too;
' Integers as well.
Function T() As String
 Const kLeast& = -2147483647 - 1
 Dim i As Long, n As Long, bad As Long, s As Long, k As Integer
 Dim d(1 To 14) As Long
 d(1) = 1: d(2) = 2: d(3) = 3: d(4) = 7: d(5) = 10: d(6) = 1000: d(7) = 1009: d(8) = 1000003
 d(9) = 65536: d(10) = 2147483647: d(11) = -2: d(12) = -7: d(13) = -1000: d(14) = kLeast
 For i = -10001 To 10001
  If i = -10001 Then
   n = kLeast
  ElseIf i = 10001 Then
   n = 2147483647
  Else
   n = i * 214748
  End If
  If n \ 1 <> n \ d(1) Or n Mod 1 <> n Mod d(1) Then bad = bad + 1
  If n \ 2 <> n \ d(2) Or n Mod 2 <> n Mod d(2) Then bad = bad + 1
  If n \ 3 <> n \ d(3) Or n Mod 3 <> n Mod d(3) Then bad = bad + 1
  If n \ 7 <> n \ d(4) Or n Mod 7 <> n Mod d(4) Then bad = bad + 1
  If n \ 10 <> n \ d(5) Or n Mod 10 <> n Mod d(5) Then bad = bad + 1
  If n \ 1000 <> n \ d(6) Or n Mod 1000 <> n Mod d(6) Then bad = bad + 1
  If n \ 1009 <> n \ d(7) Or n Mod 1009 <> n Mod d(7) Then bad = bad + 1
  If n \ 1000003 <> n \ d(8) Or n Mod 1000003 <> n Mod d(8) Then bad = bad + 1
  If n \ 65536 <> n \ d(9) Or n Mod 65536 <> n Mod d(9) Then bad = bad + 1
  If n \ 2147483647 <> n \ d(10) Or n Mod 2147483647 <> n Mod d(10) Then bad = bad + 1
  If n \ -2 <> n \ d(11) Or n Mod -2 <> n Mod d(11) Then bad = bad + 1
  If n \ -7 <> n \ d(12) Or n Mod -7 <> n Mod d(12) Then bad = bad + 1
  If n \ -1000 <> n \ d(13) Or n Mod -1000 <> n Mod d(13) Then bad = bad + 1
  If n \ kLeast <> n \ d(14) Or n Mod kLeast <> n Mod d(14) Then bad = bad + 1
  s = s + n Mod 1009 - n \ 1000003
 Next i
 For i = -32768 To 32767
  k = i
  If k \ 3 <> k \ d(3) Or k Mod 3 <> k Mod d(3) Or k \ -7 <> k \ d(12) Or k Mod -7 <> k Mod d(12) Then bad = bad + 1
  s = s + k Mod 10
 Next i
 T = bad & " " & s & " " & (-7 \ 2) & " " & (-7 Mod 2) & " " & (7 \ -2) & " " & (7 Mod -2)
End Function
' expect: 0 -9 -3 -1 -3 1

' The divisors a constant division does not take (0 and -1): -1 as before (the least Long
' \ -1 overflows), 0 fails on its line.
Function T() As String
 Dim i As Long, n As Long, m As Long
 For i = 1 To 3
  n = n + i \ -1
  m = m + (-2147483647 - i Mod 2) Mod -1
 Next i
 T = n & " " & m
End Function
' expect: -6 0

Function T()
 Dim i As Long, n As Long
 For i = 1 To 3
  n = (-2147483646 - i) \ -1
 Next i
 T = n
End Function
' error: Overflow @4

Function T()
 Dim i As Long, n As Long
 For i = 1 To 3
  n = n + i Mod 0
 Next i
 T = n
End Function
' error: Integer division by zero. @4

' Powers other than squares and square roots, in a loop and as trees: bases and exponents
' of every size, a negative base, a result past the normal range.
Function T() As String
 Dim i As Long, s As String, x As Double
 For i = 1 To 3
  x = i * 1.5
  s = s & x ^ 100 & " " & 0.9 ^ (x * 1000) & " " & x ^ -7.25 & " " & (1 + x / 1E+7) ^ 1E+7 & "|"
 Next i
 T = s & (-2) ^ 3 & " " & 2 ^ -1074 & " " & 10 ^ -3 & " " & 7 ^ (1 / 3)
End Function
' expect: 4.06561177535215E+17 2.31080957811199E-69 0.0528857139744216 4.48168856509752|5.15377520732011E+47 5.33984090629414E-138 0.000347432869525191 20.0855278752829|2.09532491703986E+65 1.23393555118587E-206 1.83742353630218E-05 90.0170400949439|-8 4.94065645841247E-324 0.001 1.91293118277239
