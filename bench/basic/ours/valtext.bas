' Numbers read from texts: Val of decimals made with Str, and Len of numbers' texts.
Function Main() As Double
  Dim i As Long, s As Double, n As Long, t As String
  For i = 1 To 200000
    t = Trim(Str(i)) & ".25"
    s = s + Val(t)
    n = n + Len(Str(i * 7))
  Next i
  Main = s + n
End Function
