' A text read a character at a time: Mid$ into a String, compared, and its code taken.
Function Main() As Long
  Dim s As String, c As String, i As Long, k As Long, n As Long
  s = "The quick brown fox jumps over the lazy dog 0123456789"
  For k = 1 To 20000
    For i = 1 To Len(s)
      c = Mid$(s, i, 1)
      If c >= "a" And c <= "z" Then n = n + Asc(c) - 96 Else n = n + 1
    Next i
  Next k
  Main = n
End Function
