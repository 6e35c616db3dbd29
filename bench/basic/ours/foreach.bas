' For Each over an array of Longs: the sum, the largest and the count of odd elements,
' 200 passes over 10,000 elements.
Function Main() As Long
  Dim a(1 To 10000) As Long, i As Long, k As Long, x As Long, s As Long, big As Long, odd As Long
  For i = 1 To 10000
    a(i) = (i * 7919) Mod 10007
  Next i
  For k = 1 To 200
    s = 0
    For Each x In a
      s = s + x
      If x > big Then big = x
      If x Mod 2 = 1 Then odd = odd + 1
    Next x
  Next k
  Main = s + big + odd
End Function
