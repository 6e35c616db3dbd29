' Select Case in a loop: single values, lists, ranges, Is tests and Else.
Function Main() As Long
  Dim i As Long, n As Long
  For i = 1 To 3000000
    Select Case i Mod 10
      Case 0
        n = n + 1
      Case 1, 2
        n = n + 3
      Case 3 To 6
        n = n - 1
      Case Is > 8
        n = n + 5
      Case Else
        n = n + 2
    End Select
  Next i
  Main = n
End Function
