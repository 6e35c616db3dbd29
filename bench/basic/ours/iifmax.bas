' The twin of ifmax choosing with IIf.
Function Larger(ByVal a As Long, ByVal b As Long) As Long
  Larger = IIf(a > b, a, b)
End Function

Function Main() As Long
  Dim i As Long, s As Long
  For i = 1 To 3000000
    s = s + Larger(i And 1023, 500)
  Next i
  Main = s
End Function
