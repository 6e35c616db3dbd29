' Procedures that only compute and end by storing a member of their object, called from
' typed loops by name, through Me and through an object variable holding the caller's
' object: their results, and their errors, which change nothing before the store.

' The three ways of calling a Sub that adds to a member.
Dim total As Long
Sub Add(n As Long)
 total = total + n
End Sub
Function T() As String
 Dim i As Long, o As Object
 Set o = Me
 total = 0
 For i = 1 To 10
  Add i Mod 3
  Me.Add 1
  o.Add i
 Next i
 T = total & " " & o.total
End Function
' expect: 75 75

' A Sub storing one member or another on its two branches, read between the calls.
Dim small As Long, big As Long
Sub Sort1(n As Long)
 If n < 5 Then small = small + n Else big = big + n
End Sub
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 8
  Sort1 i
  s = s + small - big
 Next i
 T = s & " " & small & " " & big
End Function
' expect: 0 10 26

' A Function that stores a member last: its result, and the member read after it in the
' same statement (left to right: the new value).
Dim seen As Long
Function Take(n As Long) As Long
 Take = n * 2
 seen = seen + n
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 4
  s = s + Take(i) + seen
 Next i
 T = s & " " & seen
End Function
' expect: 40 10

' An overflow in the Sub before its store: the member keeps its value, the Catch in the
' caller sees it.
Dim acc As Long
Sub Pile(n As Long)
 acc = acc + n
End Sub
Function T() As String
 Dim i As Long
 acc = 2147483640
 Try
  For i = 1 To 5
   Pile 3
  Next i
 Catch
  T = "caught "
 End Try
 T = T & acc & " " & i
End Function
' expect: caught 2147483646 3

Dim acc As Long
Sub Pile(n As Long)
 acc = acc + n
End Sub
Function T() As Long
 Dim i As Long
 acc = 2147483640
 For i = 1 To 5
  Pile 3
 Next i
End Function
' error: Overflow @3

' An Integer member given a value out of its range: the store fails on the Sub's line and
' the member keeps its value.
Dim w As Integer
Sub Put(v As Long)
 w = v
End Sub
Function T() As String
 Dim i As Long
 Try
  For i = 32765 To 32770
   Put i
  Next i
 Catch
  T = "caught "
 End Try
 T = T & w & " " & i
End Function
' expect: caught 32767 32768

' A statement failing after the call in it: the tree runs it again with the call's result,
' not calling a second time.
Dim hits As Long
Function Hit(n As Long) As Long
 Hit = n
 hits = hits + 1
End Function
Function T() As String
 Dim i As Long, q As Long
 Try
  For i = 1 To 5
   q = q + Hit(i) * 1000 + 6 \ (3 - i)
  Next i
 Catch
  T = "caught "
 End Try
 T = T & hits & " " & q & " " & i
End Function
' expect: caught 3 3009 3

' A store followed by a step that can fail: the failure comes after the change, so the
' call is made once only (the store seen once), and the error is the callee's.
Dim seen As Long
Function Inv(n As Long) As Long
 seen = seen + 1
 Inv = 100 \ n
End Function
Function T() As String
 Dim i As Long, s As Long
 Try
  For i = 2 To -2 Step -1
   s = s + Inv(i)
  Next i
 Catch
  T = "caught "
 End Try
 T = T & seen & " " & s & " " & i
End Function
' expect: caught 3 150 0
