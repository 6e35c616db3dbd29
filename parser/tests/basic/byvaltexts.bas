' Texts given by value to Functions that loop: a callee that only reads its text runs on the
' caller's (lent) until a poll gives its call a frame, where what it was lent is shared.
' A table of shapes of call (rows: one call, two in one expression, two statements, a call
' inside the callee, recursion) by kinds of value given (columns: a String never assigned,
' one assigned "", one assigned, a Type object's String member never assigned and
' assigned, an array element never assigned and assigned, a fixed-length String never
' assigned, the object's own String member never assigned, another's String member
' through an object variable, a String Function never given its result), each made with
' the callee's loop shorter than the poll interval and longer (10 and 200 turns). Every
' call answers the length of what it was given.
Type Rec
 Dim s As String
 Dim t As String
End Type
Dim never As String
Dim named As String

Function Slow(ByVal s As String, ByVal n As Long) As Long
 Dim k As Long
 For k = 1 To n
 Next k
 Slow = Len(s)
End Function

Function Outer(ByVal s As String, ByVal n As Long) As Long
 Outer = Slow(s, n) + Slow(s, n)
End Function

Function Down(ByVal s As String, ByVal d As Long, ByVal n As Long) As Long
 If d = 0 Then
  Down = Slow(s, n)
 Else
  Down = Slow(s, n) + Down(s, d - 1, n)
 End If
End Function

Function Blank() As String
End Function

' One call.
Function ByOne(ByVal kind As Long, ByVal n As Long) As Long
 Dim w As String, e As String, f As String, a(1 To 2) As String, x As String * 5, o As Object
 e = ""
 f = "xyz"
 a(2) = "four"
 Set o = Me
 Select Case kind
  Case 1: ByOne = Slow(w, n)
  Case 2: ByOne = Slow(e, n)
  Case 3: ByOne = Slow(f, n)
  Case 4: ByOne = Slow(Rec.s, n)
  Case 5: ByOne = Slow(Rec.t, n)
  Case 6: ByOne = Slow(a(1), n)
  Case 7: ByOne = Slow(a(2), n)
  Case 8: ByOne = Slow(x, n)
  Case 9: ByOne = Slow(never, n)
  Case 10: ByOne = Slow(o.named, n)
  Case 11: ByOne = Slow(Blank(), n)
 End Select
End Function

' Two calls in one expression.
Function ByTwo(ByVal kind As Long, ByVal n As Long) As Long
 Dim w As String, e As String, f As String, a(1 To 2) As String, x As String * 5, o As Object
 e = ""
 f = "xyz"
 a(2) = "four"
 Set o = Me
 Select Case kind
  Case 1: ByTwo = Slow(w, n) + Slow(w, n)
  Case 2: ByTwo = Slow(e, n) + Slow(e, n)
  Case 3: ByTwo = Slow(f, n) + Slow(f, n)
  Case 4: ByTwo = Slow(Rec.s, n) + Slow(Rec.s, n)
  Case 5: ByTwo = Slow(Rec.t, n) + Slow(Rec.t, n)
  Case 6: ByTwo = Slow(a(1), n) + Slow(a(1), n)
  Case 7: ByTwo = Slow(a(2), n) + Slow(a(2), n)
  Case 8: ByTwo = Slow(x, n) + Slow(x, n)
  Case 9: ByTwo = Slow(never, n) + Slow(never, n)
  Case 10: ByTwo = Slow(o.named, n) + Slow(o.named, n)
  Case 11: ByTwo = Slow(Blank(), n) + Slow(Blank(), n)
 End Select
End Function

' Two calls in two statements.
Function ByApart(ByVal kind As Long, ByVal n As Long) As Long
 Dim w As String, e As String, f As String, a(1 To 2) As String, x As String * 5, o As Object
 e = ""
 f = "xyz"
 a(2) = "four"
 Set o = Me
 Select Case kind
  Case 1: ByApart = Slow(w, n): ByApart = ByApart + Slow(w, n)
  Case 2: ByApart = Slow(e, n): ByApart = ByApart + Slow(e, n)
  Case 3: ByApart = Slow(f, n): ByApart = ByApart + Slow(f, n)
  Case 4: ByApart = Slow(Rec.s, n): ByApart = ByApart + Slow(Rec.s, n)
  Case 5: ByApart = Slow(Rec.t, n): ByApart = ByApart + Slow(Rec.t, n)
  Case 6: ByApart = Slow(a(1), n): ByApart = ByApart + Slow(a(1), n)
  Case 7: ByApart = Slow(a(2), n): ByApart = ByApart + Slow(a(2), n)
  Case 8: ByApart = Slow(x, n): ByApart = ByApart + Slow(x, n)
  Case 9: ByApart = Slow(never, n): ByApart = ByApart + Slow(never, n)
  Case 10: ByApart = Slow(o.named, n): ByApart = ByApart + Slow(o.named, n)
  Case 11: ByApart = Slow(Blank(), n): ByApart = ByApart + Slow(Blank(), n)
 End Select
End Function

' A call of a callee that gives its text on to two calls.
Function ByInner(ByVal kind As Long, ByVal n As Long) As Long
 Dim w As String, e As String, f As String, a(1 To 2) As String, x As String * 5, o As Object
 e = ""
 f = "xyz"
 a(2) = "four"
 Set o = Me
 Select Case kind
  Case 1: ByInner = Outer(w, n)
  Case 2: ByInner = Outer(e, n)
  Case 3: ByInner = Outer(f, n)
  Case 4: ByInner = Outer(Rec.s, n)
  Case 5: ByInner = Outer(Rec.t, n)
  Case 6: ByInner = Outer(a(1), n)
  Case 7: ByInner = Outer(a(2), n)
  Case 8: ByInner = Outer(x, n)
  Case 9: ByInner = Outer(never, n)
  Case 10: ByInner = Outer(o.named, n)
  Case 11: ByInner = Outer(Blank(), n)
 End Select
End Function

' A recursion giving its text on at each level (four calls).
Function ByRec(ByVal kind As Long, ByVal n As Long) As Long
 Dim w As String, e As String, f As String, a(1 To 2) As String, x As String * 5, o As Object
 e = ""
 f = "xyz"
 a(2) = "four"
 Set o = Me
 Select Case kind
  Case 1: ByRec = Down(w, 3, n)
  Case 2: ByRec = Down(e, 3, n)
  Case 3: ByRec = Down(f, 3, n)
  Case 4: ByRec = Down(Rec.s, 3, n)
  Case 5: ByRec = Down(Rec.t, 3, n)
  Case 6: ByRec = Down(a(1), 3, n)
  Case 7: ByRec = Down(a(2), 3, n)
  Case 8: ByRec = Down(x, 3, n)
  Case 9: ByRec = Down(never, 3, n)
  Case 10: ByRec = Down(o.named, 3, n)
  Case 11: ByRec = Down(Blank(), 3, n)
 End Select
End Function

Function Row(ByVal shape As Long, ByVal n As Long) As String
 Dim kind As Long, v As Long
 For kind = 1 To 11
  Select Case shape
   Case 1: v = ByOne(kind, n)
   Case 2: v = ByTwo(kind, n)
   Case 3: v = ByApart(kind, n)
   Case 4: v = ByInner(kind, n)
   Case 5: v = ByRec(kind, n)
  End Select
  Row = Row & " " & v
 Next kind
End Function

Sub T()
 Dim shape As Long
 Rec.t = "abc"
 named = "sixsix"
 For shape = 1 To 5
  Print Row(shape, 10) & " /" & Row(shape, 200)
 Next shape
End Sub
' prints:  0 0 3 0 3 0 4 0 0 6 0 / 0 0 3 0 3 0 4 0 0 6 0
' prints:  0 0 6 0 6 0 8 0 0 12 0 / 0 0 6 0 6 0 8 0 0 12 0
' prints:  0 0 6 0 6 0 8 0 0 12 0 / 0 0 6 0 6 0 8 0 0 12 0
' prints:  0 0 6 0 6 0 8 0 0 12 0 / 0 0 6 0 6 0 8 0 0 12 0
' prints:  0 0 12 0 12 0 16 0 0 24 0 / 0 0 12 0 12 0 16 0 0 24 0
