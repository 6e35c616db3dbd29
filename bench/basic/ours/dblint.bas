' Doubles in a Do While loop: Int, Fix, Abs, Sqr and conversions to and from Long.
Function Main() As Long
  Dim x As Double, r As Double, m As Double, n As Long, k As Long
  x = -50000
  n = 0
  m = 0
  Do While x < 50000
    r = Sqr(Abs(x))
    k = Int(r * 10)
    n = (n + k - Fix(x / 7)) Mod 1000000
    m = m + (x - Int(x / 3) * 3)
    x = x + 0.0625
  Loop
  Main = n + Int(m)
End Function
