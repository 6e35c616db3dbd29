' The twin of shortcall with Long parameters.
Function Clamp(v As Long, lo As Long, hi As Long) As Long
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
