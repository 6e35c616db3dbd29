' Product of two 80 x 80 Double matrices indexed in two dimensions, 4 times.
Function Main() As Long
  Dim a(1 To 80, 1 To 80) As Double, b(1 To 80, 1 To 80) As Double
  Dim c(1 To 80, 1 To 80) As Double
  Dim i As Long, j As Long, k As Long, r As Long, s As Double, sum As Double
  For i = 1 To 80
    For j = 1 To 80
      a(i, j) = (i + 2 * j) Mod 11 - 5
      b(i, j) = (3 * i + j) Mod 7 - 3
    Next j
  Next i
  For r = 1 To 4
    For i = 1 To 80
      For j = 1 To 80
        s = 0
        For k = 1 To 80
          s = s + a(i, k) * b(k, j)
        Next k
        c(i, j) = s + r
      Next j
    Next i
  Next r
  sum = 0
  For i = 1 To 80
    For j = 1 To 80
      sum = sum + c(i, j) * ((i + j) Mod 3)
    Next j
  Next i
  Main = Int(sum)
End Function
