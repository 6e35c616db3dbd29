' Comparing short texts in a loop: equality, order, and a slice.
Function Main() As Long
  Dim i As Long, n As Long, w As String
  For i = 1 To 2000000
    w = Chr(65 + i Mod 7) & "x"
    If w = "Cx" Then n = n + 1
    If w <> "Dx" And w > "B" Then n = n + 2
    If Left(w, 1) <= "C" Then n = n + 4
  Next i
  Main = n
End Function
