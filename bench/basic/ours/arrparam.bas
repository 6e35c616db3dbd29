' An array given by reference with a number beside it: a Sub fills it and a Function
' reads it back, 2,000 times over 1,000 elements.
Sub Fill(seed As Long, a() As Long)
  Dim k As Long
  For k = 1 To 1000
    a(k) = (seed * k) Mod 1009
  Next k
End Sub

Function Weigh(n As Long, a() As Long) As Long
  Dim k As Long, s As Long
  For k = 1 To 1000
    s = (s + a(k) * n) Mod 1000003
  Next k
  Weigh = s
End Function

Function Main() As Long
  Dim a(1 To 1000) As Long, i As Long, s As Long
  For i = 1 To 2000
    Fill i, a
    s = (s + Weigh(i, a)) Mod 1000003
  Next i
  Main = s
End Function
