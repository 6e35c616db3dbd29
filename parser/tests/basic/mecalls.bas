' Functions and Subs called through Me and through object variables from typed code: the
' same results, by-reference aliasing and errors as the calls by name.

' Me.Function in an expression, recursive, with calls in its arguments.
Function Fib(n As Long) As Long
 If n < 2 Then
  Fib = n
 Else
  Fib = Me.Fib(n - 1) + Me.Fib(n - 2)
 End If
End Function
Function T() As String
 Dim i As Long, s As Long
 For i = 1 To 15
  s = s + Me.Fib(Me.Fib(3) + i - 2)
 Next i
 T = s
End Function
' expect: 1596

' Me.Sub as a statement adding to a member, and writing its by-reference parameter (the
' caller's variable); a Function whose result is dropped.
Dim count As Long
Sub Add(n As Long)
 count = count + n
End Sub
Sub Twice(v As Long)
 v = v * 2
End Sub
Function Bump(v As Long) As Long
 v = v + 1
 Bump = 99
End Function
Function T() As String
 Dim i As Long, v As Long
 v = 1
 For i = 1 To 10
  Me.Add i Mod 3
  If i <= 3 Then Me.Twice v
  Me.Bump v
 Next i
 T = count & " " & v
End Function
' expect: 10 22

' A by-reference parameter given a local of its type is that local; one given a local of
' another type is written back; an expression or a parenthesised variable is a copy.
Function Bump2(a As Long, b As Long) As Long
 a = a + b
 Bump2 = a * 10
End Function
Function T() As String
 Dim i As Long, s As Long, r As Long, k As Integer, c As Long
 For i = 1 To 3
  r = r + Me.Bump2(s, i)
  r = r + Me.Bump2(k, 1)
  r = r + Me.Bump2(c + 0, 5) + Me.Bump2((c), 7)
 Next i
 T = s & " " & r & " " & k & " " & c
End Function
' expect: 6 520 3 0

' The variable passed by reference is read again after the call changed it.
Function Twice2(n As Long) As Long
 n = n * 2
 Twice2 = n
End Function
Function T() As String
 Dim i As Long, v As Long, w As Long, x As Long
 v = 1
 For i = 1 To 2
  w = Me.Twice2(v) + v
  x = v + Me.Twice2(v)
 Next i
 T = v & " " & w & " " & x
End Function
' expect: 16 16 24

' A unit that fails after its call ran (the overflow) runs again as a tree without
' calling a second time.
Dim calls As Long
Function Big(n As Long) As Long
 calls = calls + 1
 Big = n
End Function
Function T() As String
 Dim i As Long, s As Long, caught As Long
 For i = 1 To 2
  Try
   s = Me.Big(2147483647) + i
  Catch
   caught = caught + 1
  End Try
 Next i
 T = calls & " " & caught
End Function
' expect: 2 2

' An error in a Sub called through Me carries the Sub's line.
Sub Divide(a As Long, b As Long)
 a = a \ b
End Sub
Function T() As Long
 Dim i As Long, v As Long
 v = 100
 For i = 2 To 0 Step -1
  Me.Divide v, i
 Next i
 T = v
End Function
' error: @2

' Deep recursion through Me ends in "Out of stack space" at the same depth typed or not.
Dim level As Long
Sub Deeper(n As Long)
 level = n
 Me.Deeper n + 1
End Sub
Sub DeeperSlow(n As Long)
 Dim s As String
 level = n
 s = "x"
 Me.DeeperSlow n + Len(s)
End Sub
Function T() As String
 Dim fast As Long, i As Long
 For i = 1 To 1
  Try
   Me.Deeper 0
  Catch
   fast = level
  End Try
 Next i
 Try
  Me.DeeperSlow 0
 Catch
  i = level
 End Try
 T = (fast = i) & " " & (fast > 1000)
End Function
' expect: -1 -1

' Through an object variable: a Sub adding to the object's member, a Function writing its
' by-reference parameter, recursion through a variable.
Dim total As Long
Sub Add(n As Long)
 total = total + n
End Sub
Function Grow(v As Long) As Long
 v = v * 2
 Grow = v + 1
End Function
Function Fact(n As Long) As Long
 Dim o As Object
 Set o = Me
 If n <= 1 Then Fact = 1 Else Fact = n * o.Fact(n - 1)
End Function
Function T() As String
 Dim i As Long, v As Long, s As Long, o As Object
 Set o = Me
 v = 1
 For i = 1 To 10
  o.Add i Mod 3
  If i <= 3 Then s = s + o.Grow(v)
 Next i
 T = total & " " & v & " " & s & " " & o.Fact(10)
End Function
' expect: 10 8 17 3628800

Dim hits As Long
Sub Hit(n As Long)
 hits = hits + n
End Sub
Function T() As Long
 Dim i As Long, o As Object
 Set o = Me
 For i = 1 To 3
  If i = 3 Then Set o = Nothing
  o.Hit i
 Next i
 T = hits
End Function
' error: Nothing @10

' An object given as a parameter: its Sub and Function called through it in a loop.
Dim total As Long
Sub Add(n As Long)
 total = total + n
End Sub
Function Grow(v As Long) As Long
 v = v * 2
 Grow = v + 1
End Function
Function Run(o As Object) As String
 Dim i As Long, v As Long, s As Long
 v = 1
 For i = 1 To 10
  o.Add i Mod 3
  If i <= 3 Then s = s + o.Grow(v)
 Next i
 Run = total & " " & v & " " & s
End Function
Function T() As String
 T = Run(Me)
End Function
' expect: 10 8 17

Dim hits As Long
Sub Hit(n As Long)
 hits = hits + n
End Sub
Function Run(o As Object) As Long
 Dim i As Long
 For i = 1 To 3
  If i = 3 Then Set o = Nothing
  o.Hit i
 Next i
 Run = hits
End Function
Function T() As Long
 Dim x As Object
 Set x = Me
 T = Run(x)
End Function
' error: Nothing @9
