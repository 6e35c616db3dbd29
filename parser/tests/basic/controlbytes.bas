' Control characters (bytes 1 to 31) in a source: text inside a string literal and a
' comment, white space where the language has it (tab, vertical tab, form feed,
' carriage return), and named with their line and column anywhere else. A line feed
' (10) ends the line, and a literal or comment with it. This file holds the bytes as
' they stand, as a file written by another program may.

' Every byte but the line feed inside one literal, each kept as itself.
Function T() As String
 Dim s As String
 Dim r As String
 Dim i As Integer
 s = "	"
 For i = 1 To Len(s)
  r = r & Asc(Mid(s, i, 1)) & " "
 Next
 T = Len(s) & ": " & r
End Function
' expect: 30: 1 2 3 4 5 6 7 8 9 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 

' A literal that is only the escape byte, and the byte beside caret escapes and doubled quotes.
Function T() As String
 T = Asc("") & " " & Len("^[x") & " " & Asc(Mid("^A""", 2, 1)) & Asc(Mid("^A""", 3, 1)) & Asc(Mid("^A""", 4, 1))
End Function
' expect: 27 4 27341

' Every byte but the line feed in comments: a quote comment on its own line, one after a
' statement and a Rem.
Function T() As Long
 ' 	
 T = 7 ' 	
 Rem 	
End Function
' expect: 7

' Each byte alone between two parts of a statement: the blanks of the language are
' blanks, any other control byte is no token.
Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x01) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x02) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x03) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x04) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x05) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x06) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x07) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x08) in column 8 @2

Function T() As Long
 T = 1 	+ 2
End Function
' expect: 3

Function T() As Long
 T = 1 + 2
End Function
' expect: 3

Function T() As Long
 T = 1 + 2
End Function
' expect: 3

Function T() As Long
 T = 1 + 2
End Function
' expect: 3

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x0E) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x0F) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x10) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x11) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x12) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x13) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x14) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x15) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x16) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x17) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x18) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x19) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1A) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1B) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1C) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1D) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1E) in column 8 @2

Function T() As Long
 T = 1 + 2
End Function
' error: invalid character (0x1F) in column 8 @2

' The byte first on a line, and in a declaration outside the procedure.
Function T() As Long
 T = 1
 T = 2
End Function
' error: invalid character (0x1B) in column 1 @3

DimCount As Long
Function T() As Long
 T = 1
End Function
' error: invalid character (0x01) in column 4 @1

' The old end-of-file mark inside a line is stray like the others.
Function T() As Long
 T = 1
End Function
' error: invalid character (0x1A) in column 7 @2
