' The twin of mat2d with the matrices in one dimension (row-major, 80 x 80).
Function Main() As Long
  Dim a(0 To 6399) As Double, b(0 To 6399) As Double, c(0 To 6399) As Double
  Dim i As Long, j As Long, k As Long, r As Long, s As Double, sum As Double
  For i = 1 To 80
    For j = 1 To 80
      a((i - 1) * 80 + j - 1) = (i + 2 * j) Mod 11 - 5
      b((i - 1) * 80 + j - 1) = (3 * i + j) Mod 7 - 3
    Next j
  Next i
  For r = 1 To 4
    For i = 1 To 80
      For j = 1 To 80
        s = 0
        For k = 1 To 80
          s = s + a((i - 1) * 80 + k - 1) * b((k - 1) * 80 + j - 1)
        Next k
        c((i - 1) * 80 + j - 1) = s + r
      Next j
    Next i
  Next r
  sum = 0
  For i = 1 To 80
    For j = 1 To 80
      sum = sum + c((i - 1) * 80 + j - 1) * ((i + j) Mod 3)
    Next j
  Next i
  Main = Int(sum)
End Function
