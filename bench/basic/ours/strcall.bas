' Functions given Strings and giving them back: a letter wrapped in brackets, and a count
' of one letter in the result.
Function Wrap(ByVal s As String) As String
  Wrap = "[" & s & "]"
End Function

Function Count(s As String, c As String) As Long
  Dim i As Long, n As Long
  For i = 1 To Len(s)
    If Mid(s, i, 1) = c Then n = n + 1
  Next i
  Count = n
End Function

Function Main() As Long
  Dim i As Long, n As Long, w As String, c As String
  For i = 1 To 200000
    c = Chr(97 + i Mod 26)
    w = Wrap(c)
    n = n + Count(w, "a") + Len(w)
  Next i
  Main = n
End Function
