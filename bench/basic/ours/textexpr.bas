' The computation of calltext with the two Functions' bodies written where they are called.
Function Main() As Long
  Dim i As Long, n As Long, s As String
  For i = 1 To 300000
    s = "item " & "'" & "<" & (i Mod 1000) & ">" & "'"
    n = n + Len(s)
  Next i
  Main = n
End Function
