' Subs and Functions with Statics whose body is a few assignments of numbers, compiled in
' place of their calls in loops: the Static is read from its cell at each call and written
' back after the body, so it keeps its value between calls whichever way they are made. A
' Function's write comes where its call is: where something after it in the statement can
' fail (the statement then runs again as a tree, making the call again), the call is made
' instead.

' A generator in a condition, and the same Static read again by a call run as a tree (the
' concatenation) between the loop's calls.
Function NextRand() As Long
 Static seed As Long
 seed = (seed * 1103 + 12345) Mod 32768
 NextRand = seed
End Function
Function T() As String
 Dim i As Long, n As Long, s As String
 For i = 1 To 1000
  If NextRand() < 16384 Then n = n + 1
  If i Mod 250 = 0 Then s = s & NextRand() & ","
 Next i
 T = n & " " & s & NextRand()
End Function
' expect: 513 8873,29936,9913,26592,15961

' A counter whose value goes to a held local, a comparison and a Sub's Static: each call
' counts once.
Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Sub Add(x As Long)
 Static total As Long
 total = total + x
 x = total
End Sub
Function T() As String
 Dim i As Long, x As Long, y As Long, big As Long
 For i = 1 To 10
  x = Tick()
  If Tick() > 15 Then big = big + 1
  y = i
  Add y
 Next i
 T = x & " " & big & " " & y & " " & Tick()
End Function
' expect: 19 3 55 21

' Something that can fail after the call in the same statement: the call is made, and the
' failing statement, run again as a tree, does not count it twice.
Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Function T() As String
 Dim i As Long, x As Long, s As String
 Dim a(1 To 5) As Long
 Try
  For i = 1 To 10
   x = Tick() * 300000000
  Next i
 Catch
  s = "E"
 End Try
 Try
  For i = 1 To 10
   If Tick() > a(i) Then x = x + 1
  Next i
 Catch
  s = s & "E"
 End Try
 T = s & " " & Tick()
End Function
' expect: EE 15

' Writes that wait for the end of the statement: a dice roll (Mod and + after the call), a
' call of another Function between, two calls of one Function in a statement (the second
' reads what the first wrote: the calls are made), a failure before the end after a call.
Function NextRand() As Long
 Static seed As Long
 seed = (seed * 1103 + 12345) Mod 32768
 NextRand = seed
End Function
Function Tick() As Long
 Static n As Long
 n = n + 1
 Tick = n
End Function
Function T() As String
 Dim i As Long, d As Long, s As Long, x As Long, a(1 To 3) As Long
 For i = 1 To 600
  d = NextRand() Mod 6 + 1
  s = s + d
  x = Tick() + Tick() * 2 + NextRand() Mod 2
 Next i
 Try
  For i = 1 To 5
   x = Tick() Mod 7 + a(i)
  Next i
 Catch
  s = s + 1000000
 End Try
 T = s & " " & x & " " & Tick() & " " & NextRand()
End Function
' expect: 1002272 6 1205 4281

' Statics of each number type, an If in the body, and Statics only read.
Function Mix(ByVal k As Long) As Double
 Static i As Integer, d As Double, f As Single
 If k > 2 Then
  i = i + k
 Else
  d = d + 0.5
 End If
 f = f + 0.25
 Mix = i + d + f
End Function
Function Peek() As Long
 Static p As Long
 Peek = p + 7
End Function
Function T() As String
 Dim k As Long, s As Double, q As Long
 For k = 1 To 6
  s = s + Mix(k)
  q = q + Peek()
 Next k
 T = s & " " & q & " " & Mix(0)
End Function
' expect: 50.75 42 21.25

' An Integer Static that overflows in the body: the error comes from the callee's line,
' and the Static keeps the value before it.
Function Step1() As Integer
 Static c As Integer
 c = c + 20000
 Step1 = c
End Function
Function T() As Long
 Dim i As Long, x As Long
 For i = 1 To 3
  If Step1() > 0 Then x = x + 1
 Next i
 T = x
End Function
' error: Overflow @3
