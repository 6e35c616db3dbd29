' The Select Case of strselect written as an If/ElseIf chain of text comparisons.
Function Main() As Long
  Dim w(5) As String, i As Long, n As Long, s As String
  w(0) = "north": w(1) = "east": w(2) = "south": w(3) = "west": w(4) = "up": w(5) = "down"
  For i = 1 To 1000000
    s = w(i Mod 6)
    If s = "north" Or s = "south" Then
      n = n + 1
    ElseIf s = "east" Then
      n = n + 2
    ElseIf s = "west" Then
      n = n + 3
    Else
      n = n + 5
    End If
  Next i
  Main = n
End Function
