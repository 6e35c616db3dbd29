' The computation of calltext with each call's result first given to a local.
Function Tag(ByVal n As Long) As String
  Tag = "<" & n & ">"
End Function

Function Quote(ByVal s As String) As String
  Quote = "'" & s & "'"
End Function

Function Main() As Long
  Dim i As Long, n As Long, s As String, t As String, q As String
  For i = 1 To 300000
    t = Tag(i Mod 1000)
    q = Quote(t)
    s = "item " & q
    n = n + Len(s)
  Next i
  Main = n
End Function
