' Takeuchi's function: three by-reference Long parameters given calls of itself.
Function Tak(x As Long, y As Long, z As Long) As Long
  If y < x Then
    Tak = Tak(Tak(x - 1, y, z), Tak(y - 1, z, x), Tak(z - 1, x, y))
  Else
    Tak = z
  End If
End Function

Function Main() As Long
  Main = Tak(22, 16, 8) + Tak(18, 12, 6)
End Function
