' Arrays given by reference, read and written by typed loops of the callee beside
' by-reference numbers: the elements are the caller's, and an array dimensioned again
' (by a call, by a statement of the loop, through another name) is seen at once.

' Elements written and read through the parameter, a number given by reference beside it.
Sub Fill(n As Long, a() As Long)
 Dim k As Long
 For k = LBound(a) To UBound(a)
  a(k) = (n + k) Mod 13
 Next k
End Sub
Function SumSq(n As Long, a() As Long) As Long
 Dim k As Long, s As Long
 For k = 1 To 8
  s = s + a(k) * a(k) + n
 Next k
 SumSq = s
End Function
Function T() As String
 Dim i As Long, s As Long, a(1 To 8) As Long
 For i = 1 To 50
  Fill i, a
  s = s + SumSq(i, a) + a(3)
 Next i
 T = s & " " & a(1) & " " & a(8) & " " & i
End Function
' expect: 30963 12 6 51

' Two dimensions through the parameter.
Sub Fill2(n As Long, m() As Double)
 Dim i As Long, j As Long
 For i = 1 To 3
  For j = 1 To 4
   m(i, j) = n * i + j / 4
  Next j
 Next i
End Sub
Function T() As String
 Dim m(1 To 3, 1 To 4) As Double, n As Long
 n = 10
 Fill2 n, m
 T = m(1, 1) & " " & m(3, 4) & " " & n
End Function
' expect: 10.25 31 10

' A call in the loop dimensions the caller's array again: the elements after it are the
' new array's, out to its new bounds.
Sub Grow(a() As Long)
 ReDim Preserve a(1 To 20)
End Sub
Function Walk(n As Long, a() As Long) As Long
 Dim k As Long, s As Long
 For k = 1 To 15
  If k = n Then Grow a
  a(k) = k
  s = s + a(k)
 Next k
 Walk = s + UBound(a)
End Function
Function T() As String
 Dim a(1 To 10) As Long, n As Long
 n = 5
 T = Walk(n, a) & " " & a(15) & " " & UBound(a)
End Function
' expect: 140 15 20

' A statement of the loop erases the array: the next element is out of range.
Function Cut(n As Long, a() As Long) As Long
 Dim k As Long, s As Long
 For k = 1 To 5
  s = s + a(k) + n
  If k = 2 Then ReDim a(1 To 1)
 Next k
 Cut = s
End Function
Function T() As Long
 Dim a(1 To 5) As Long, n As Long
 T = Cut(n, a)
End Function
' error: 32736 @4

' The parameter given another type's array, or something that is no array: the general
' path's results and errors.
Function Total(n As Long, a() As Long) As Long
 Dim k As Long, s As Long
 For k = 1 To 3
  s = s + a(k) * n
 Next k
 Total = s
End Function
Function T() As String
 Dim d(1 To 3) As Double, n As Long
 d(1) = 1.5
 d(2) = 2.5
 d(3) = 4
 n = 2
 T = Total(n, d)
End Function
' expect: 16

' The array is a data member given by reference, dimensioned again by a call that names
' the member: the parameter sees the new array after the call.
Dim data() As Long
Sub Regrow()
 ReDim Preserve data(1 To 20)
End Sub
Function Reach(n As Long, a() As Long) As Long
 Dim k As Long, s As Long
 For k = 1 To 15
  If k = n Then Regrow
  a(k) = k * 2
  s = s + a(k)
 Next k
 Reach = s + UBound(a)
End Function
Function T() As String
 Dim n As Long
 ReDim data(1 To 10)
 n = 5
 T = Reach(n, data) & " " & data(15) & " " & UBound(data)
End Function
' expect: 260 30 20
