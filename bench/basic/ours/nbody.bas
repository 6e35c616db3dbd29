' Floating-point arrays: 50,000 steps of five bodies pulling on each other.
Function Main() As Long
  Dim x(1 To 5) As Double, y(1 To 5) As Double, vx(1 To 5) As Double, vy(1 To 5) As Double
  Dim m(1 To 5) As Double
  Dim i As Long, j As Long, s As Long, dx As Double, dy As Double, d2 As Double, f As Double
  Dim e As Double
  For i = 1 To 5
    x(i) = i * 1.5
    y(i) = (i Mod 3) - 1.25
    vx(i) = 0
    vy(i) = 0.1 * i
    m(i) = 1 + i * 0.25
  Next i
  For s = 1 To 50000
    For i = 1 To 4
      For j = i + 1 To 5
        dx = x(j) - x(i)
        dy = y(j) - y(i)
        d2 = dx * dx + dy * dy + 0.01
        f = 0.001 / (d2 * Sqr(d2))
        vx(i) = vx(i) + dx * f * m(j)
        vy(i) = vy(i) + dy * f * m(j)
        vx(j) = vx(j) - dx * f * m(i)
        vy(j) = vy(j) - dy * f * m(i)
      Next j
    Next i
    For i = 1 To 5
      x(i) = x(i) + vx(i) * 0.01
      y(i) = y(i) + vy(i) * 0.01
    Next i
  Next s
  e = 0
  For i = 1 To 5
    e = e + m(i) * (vx(i) * vx(i) + vy(i) * vy(i))
  Next i
  Main = Int(e * 1000000)
End Function
