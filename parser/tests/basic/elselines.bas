' Statements of any kind on an Else or ElseIf line: they open the clause's block as if
' each stood on its own line, and the block goes on with the next lines.

Function T()
 Dim a As Long, b As Long
 If a = 1 Then
  b = 9
 Else If a = 0 Then b = 1
 End If
 T = b
End Function
' expect: 1

Function T()
 Dim a As Long, b As Long
 a = 2
 If a = 1 Then
  b = 9
 Else If a = 0 Then b = 1 Else b = 2
 End If
 T = b
End Function
' expect: 2

Function T()
 Dim a As Long, b As Long, c As Long
 a = 2
 If a = 1 Then
  b = 9
 Else If a = 0 Then b = 1 : c = 2
 End If
 T = b * 10 + c
End Function
' expect: 0

Function T()
 Dim a As Long, b As Long, c As Long
 If a = 1 Then
  b = 9
 Else If a = 0 Then b = 1 : c = 2
 End If
 T = b * 10 + c
End Function
' expect: 12

Function T()
 Dim x As Long
 If x = 1 Then
  x = 9
 Else: x = 1
  x = x + 1
 End If
 T = x
End Function
' expect: 2

Function T()
 Dim i As Long, x As Long
 If x = 1 Then
  x = 9
 Else For i = 1 To 3: x = x + i: Next
  x = x * 10
 End If
 T = x
End Function
' expect: 60

Function T()
 Dim x As Long, c As Long
 c = 1
 If c = 0 Then
  x = 9
 ElseIf c = 1 Then Do: x = x + 1: Loop Until x > 3
 Else
  x = 7
 End If
 T = x
End Function
' expect: 4

Function T()
 Dim a As Long, r As Long
 a = 1
 If a = 0 Then
  r = 9
 Else If a = 1 Then
   r = 1
  Else
   r = 2
  End If
  r = r + 10
 End If
 T = r
End Function
' expect: 11

Function T()
 Dim a As Long
 If a = 0 Then
  a = 1
 Else If a = 1 Then
  a = 2
 End If
 T = a
End Function
' error: End If

Function T()
 Dim a As Long
 If a = 0 Then
  a = 1
 Else
  a = 2
 ElseIf a = 3 Then
  a = 4
 End If
 T = a
End Function
' error: 32758
