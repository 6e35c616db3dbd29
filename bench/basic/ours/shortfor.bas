' Counted loops over Integer variables with Long bounds: a checksum of a 300 x 300 grid.
Function Main() As Long
  Dim i As Integer, j As Integer, r As Integer, s As Long
  For r = 1 To 30
    For i = 1 To 300
      For j = 1 To 300
        s = (s + i * 7 + j * 3 + r) Mod 1000003
      Next j
    Next i
  Next r
  Main = s
End Function
