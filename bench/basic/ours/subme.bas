' A Sub called as a statement 3 million times, adding its argument to a data member.
Dim total As Long

Sub Add(n As Long)
  total = total + n
End Sub

Function Main() As Long
  Dim i As Long
  total = 0
  For i = 1 To 3000000
    Add i Mod 5
  Next i
  Main = total
End Function
