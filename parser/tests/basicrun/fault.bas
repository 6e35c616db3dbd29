' A native call given bad pointers: the fault guard stops the run at the call.
Declare Sub CopyBytes Lib "kernel32" Alias "RtlMoveMemory" (ByVal dest As Long, ByVal src As Long, ByVal n As Long)

Sub Main()
  Print "before"
  CopyBytes 16, 32, 100
  Print "after"
End Sub
