' The twin of subacc as a Function whose value the caller assigns to its local.
Function Tallied(ByVal total As Long, ByVal n As Long) As Long
  Tallied = total + n * 3 - 1
End Function

Function Main() As Long
  Dim i As Long, t As Long
  For i = 1 To 3000000
    t = Tallied(t, i Mod 7)
  Next i
  Main = t
End Function
