' A Function whose body chooses its value with an If, called in an expression.
Function Larger(ByVal a As Long, ByVal b As Long) As Long
  If a > b Then
    Larger = a
  Else
    Larger = b
  End If
End Function

Function Main() As Long
  Dim i As Long, s As Long
  For i = 1 To 3000000
    s = s + Larger(i And 1023, 500)
  Next i
  Main = s
End Function
