' An array of short texts filled from concatenations and read back through slices.
Function Main() As Long
  Dim a(1 To 1000) As String, i As Long, k As Long, n As Long
  For k = 1 To 200
    For i = 1 To 1000
      a(i) = Chr(65 + (i + k) Mod 26) & "x"
    Next i
    For i = 1 To 1000
      If Left(a(i), 1) = "Q" Then n = n + Len(a(i))
    Next i
  Next k
  Main = n
End Function
