' Single arithmetic over an array of Singles (halves and quarters: every side's sums are
' exact, so all three agree).
Function Main() As Long
  Dim a(1 To 1000) As Single, s As Single, i As Long, k As Long, n As Long
  For i = 1 To 1000
    a(i) = (i Mod 100) * 0.5
  Next i
  For k = 1 To 1000
    s = k * 0.25
    For i = 1 To 1000
      s = s + a(i) * a(i) - a(i) * 0.5
    Next i
    If s > 808550 Then n = n + 1
  Next k
  k = Int(s)
  Main = n * 1000000 + k
End Function
