' The twin of arrparam with the loops written where the array is.
Function Main() As Long
  Dim a(1 To 1000) As Long, i As Long, s As Long, k As Long, w As Long
  For i = 1 To 2000
    For k = 1 To 1000
      a(k) = (i * k) Mod 1009
    Next k
    w = 0
    For k = 1 To 1000
      w = (w + a(k) * i) Mod 1000003
    Next k
    s = (s + w) Mod 1000003
  Next i
  Main = s
End Function
