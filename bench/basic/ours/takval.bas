' Takeuchi's function: the twin of tak with ByVal parameters.
Function Tak(ByVal x As Long, ByVal y As Long, ByVal z As Long) As Long
  If y < x Then
    Tak = Tak(Tak(x - 1, y, z), Tak(y - 1, z, x), Tak(z - 1, x, y))
  Else
    Tak = z
  End If
End Function

Function Main() As Long
  Main = Tak(22, 16, 8) + Tak(18, 12, 6)
End Function
