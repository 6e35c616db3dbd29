' A generator keeping its state in a Static local, called 2 million times from a loop.
Function NextRand() As Long
  Static seed As Long
  seed = (seed * 1103 + 12345) Mod 32768
  NextRand = seed
End Function

Function Main() As Long
  Dim i As Long, n As Long
  For i = 1 To 2000000
    If NextRand() < 16384 Then n = n + 1
  Next i
  Main = n
End Function
