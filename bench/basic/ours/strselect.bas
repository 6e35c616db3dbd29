' Select Case over a String: the words of a short list sorted into kinds, 1 million times.
Function Main() As Long
  Dim w(5) As String, i As Long, n As Long, s As String
  w(0) = "north": w(1) = "east": w(2) = "south": w(3) = "west": w(4) = "up": w(5) = "down"
  For i = 1 To 1000000
    s = w(i Mod 6)
    Select Case s
      Case "north", "south"
        n = n + 1
      Case "east"
        n = n + 2
      Case "west"
        n = n + 3
      Case Else
        n = n + 5
    End Select
  Next i
  Main = n
End Function
