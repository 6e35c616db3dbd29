' The twin of subme with the Sub called through Me.
Dim total As Long

Sub Add(n As Long)
  total = total + n
End Sub

Function Main() As Long
  Dim i As Long
  total = 0
  For i = 1 To 3000000
    Me.Add i Mod 5
  Next i
  Main = total
End Function
