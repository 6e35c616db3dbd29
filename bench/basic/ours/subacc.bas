' A Sub called as a statement that adds to the caller's local given by reference.
Sub Tally(total As Long, ByVal n As Long)
  total = total + n * 3 - 1
End Sub

Function Main() As Long
  Dim i As Long, t As Long
  For i = 1 To 3000000
    Tally t, i Mod 7
  Next i
  Main = t
End Function
