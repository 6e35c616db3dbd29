' Ifs without an Else in a loop, their branches mostly taken: 3 million passes.
Function Main() As Long
  Dim i As Long, a As Long, b As Long, c As Long
  For i = 1 To 3000000
    If i Mod 3 <> 0 Then a = a + 1
    If i > 100 Then b = b + 2
    If (i And 7) <> 5 Then
      c = c + a Mod 5
    End If
  Next i
  Main = a + b + c
End Function
