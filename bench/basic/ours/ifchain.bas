' The Select Case of selcase written as an If/ElseIf chain.
Function Main() As Long
  Dim i As Long, n As Long, k As Long
  For i = 1 To 3000000
    k = i Mod 10
    If k = 0 Then
      n = n + 1
    ElseIf k = 1 Or k = 2 Then
      n = n + 3
    ElseIf k >= 3 And k <= 6 Then
      n = n - 1
    ElseIf k > 8 Then
      n = n + 5
    Else
      n = n + 2
    End If
  Next i
  Main = n
End Function
