' The twin of sort with the exchange made by a Sub given the two elements by reference.
Sub Swap(x As Long, y As Long)
  Dim t As Long
  t = x
  x = y
  y = t
End Sub

Function Main() As Long
  Dim a(1 To 2000) As Long
  Dim i As Long, j As Long, seed As Long
  seed = 12345
  For i = 1 To 2000
    seed = (seed * 1103 + 12345) Mod 65536
    a(i) = seed
  Next i
  For i = 1 To 1999
    For j = 1 To 2000 - i
      If a(j) > a(j + 1) Then Swap a(j), a(j + 1)
    Next j
  Next i
  Main = a(1) + a(1000) * 3 + a(2000) * 7
End Function
