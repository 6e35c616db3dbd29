' Variables declared As New. Arrays of them are refused; a procedure's variable makes
' its object when the declaration runs, so a class that does not exist is named then
' (the cases of a class with members are in decl_test.cpp: basicrun publishes none).

Function T()
 Dim a(3) As New NwArrayItem
 T = 0
End Function
' error: 32752: Arrays of type 'New Object' are currently not supported.

Dim a(3) As New NwModuleArrayItem
Function T()
 T = 0
End Function
' error: 32752: Arrays of type 'New Object' are currently not supported.

Function T()
 Dim c As New NwNoSuchClass
 T = 1
End Function
' error: 'NwNoSuchClass' not found. @2
