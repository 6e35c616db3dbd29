' This file begins with a UTF-8 byte-order mark (EF BB BF), as many editors write one: the
' mark at the very start of a file is no part of its text. Anywhere else outside a literal
' or a comment it is refused with its line and column; inside them it is text (three bytes
' of the system's code page).

Function T() As Long
 T = 7
End Function
' expect: 7

' The mark inside a literal and in comments.
Function T() As String
 Dim s As String
 s = "a﻿b" ' ﻿
 Rem ﻿
 T = Len(s) & " " & Asc(Mid(s, 2, 1)) & " " & Asc(Mid(s, 3, 1)) & " " & Asc(Mid(s, 4, 1))
End Function
' expect: 5 239 187 191

' Between two parts of a statement.
Function T() As Long
 T = 1 ﻿+ 2
End Function
' error: invalid character (byte-order mark EF BB BF) in column 8 @2

' At the start of a line, as where two files were joined.
Function T() As Long
﻿ T = 3
End Function
' error: invalid character (byte-order mark EF BB BF) in column 1 @2

' Inside a name.
Function T() As Long
 Dim a﻿b As Long
 T = 4
End Function
' error: invalid character (byte-order mark EF BB BF) in column 7 @2
