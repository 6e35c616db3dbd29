' The twin of subme as a Function called in an expression.
Dim total As Long

Function Plus(t As Long, n As Long) As Long
  Plus = t + n
End Function

Function Main() As Long
  Dim i As Long
  total = 0
  For i = 1 To 3000000
    total = Plus(total, i Mod 5)
  Next i
  Main = total
End Function
