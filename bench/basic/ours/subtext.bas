' The computation of calltemp with Subs that give their texts through a by-reference
' parameter.
Sub TagTo(s As String, ByVal n As Long)
  s = "<" & n & ">"
End Sub

Sub QuoteTo(q As String, ByVal s As String)
  q = "'" & s & "'"
End Sub

Function Main() As Long
  Dim i As Long, n As Long, s As String, t As String, q As String
  For i = 1 To 300000
    TagTo t, i Mod 1000
    QuoteTo q, t
    s = "item " & q
    n = n + Len(s)
  Next i
  Main = n
End Function
