' A Function of Integer parameters given Long values: a clamp called 3 million times.
Function Clamp(v As Integer, lo As Integer, hi As Integer) As Integer
  If v < lo Then
    Clamp = lo
  ElseIf v > hi Then
    Clamp = hi
  Else
    Clamp = v
  End If
End Function

Function Main() As Long
  Dim i As Long, s As Long
  For i = 1 To 3000000
    s = s + Clamp(i Mod 1000, 100, 900)
  Next i
  Main = s
End Function
