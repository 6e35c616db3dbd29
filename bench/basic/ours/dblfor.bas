' A For over a Double with a fractional step: a Riemann sum of x * x - x / 2 over
' [0, 1000), step 0.0005, two million steps.
Function Main() As Long
  Dim x As Double, s As Double
  For x = 0 To 999.9999 Step 0.0005
    s = s + x * x - x / 2
  Next x
  Main = Int(s * 0.0005)
End Function
