' The twin of subme with the Sub called through an object variable.
Dim total As Long

Sub Add(n As Long)
  total = total + n
End Sub

Function Main() As Long
  Dim i As Long, o As Object
  Set o = Me
  o.total = 0
  For i = 1 To 3000000
    o.Add i Mod 5
  Next i
  Main = o.total
End Function
