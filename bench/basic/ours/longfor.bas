' The twin of shortfor with Long loop variables.
Function Main() As Long
  Dim i As Long, j As Long, r As Long, s As Long
  For r = 1 To 30
    For i = 1 To 300
      For j = 1 To 300
        s = (s + i * 7 + j * 3 + r) Mod 1000003
      Next j
    Next i
  Next r
  Main = s
End Function
