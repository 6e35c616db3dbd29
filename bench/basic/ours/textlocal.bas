' The computation of calltemp with the two Functions' bodies written where they are called.
Function Main() As Long
  Dim i As Long, n As Long, s As String, t As String, q As String
  For i = 1 To 300000
    t = "<" & (i Mod 1000) & ">"
    q = "'" & t & "'"
    s = "item " & q
    n = n + Len(s)
  Next i
  Main = n
End Function
