' The elementary functions in a Double loop: Exp, Cos, Log, Atn and Sqr, a million times.
Function Main() As Long
  Dim i As Long, x As Double, s As Double
  For i = 1 To 1000000
    x = i / 1000
    s = s + Exp(-x) * Cos(x) + Log(x + 1) - Atn(x) + Sqr(x)
  Next i
  Main = Int(s)
End Function
