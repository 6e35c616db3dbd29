' Powers in a loop: distances from the origin of points on a spiral, with ^ 2 and ^ 0.5.
Function Main() As Long
  Dim i As Long, x As Double, y As Double, d As Double
  For i = 1 To 1000000
    x = i Mod 1000 - 500
    y = (i \ 1000) Mod 700 - 350
    d = d + (x ^ 2 + y ^ 2) ^ 0.5
  Next i
  Main = d / 1000
End Function
