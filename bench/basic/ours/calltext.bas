' String Functions used inside expressions: a tag around a number, nested, concatenated
' and measured, 300,000 times.
Function Tag(ByVal n As Long) As String
  Tag = "<" & n & ">"
End Function

Function Quote(ByVal s As String) As String
  Quote = "'" & s & "'"
End Function

Function Main() As Long
  Dim i As Long, n As Long, s As String
  For i = 1 To 300000
    s = "item " & Quote(Tag(i Mod 1000))
    n = n + Len(s)
  Next i
  Main = n
End Function
