' String scanning: a text of 100,000 words taken apart with InStr, Mid$, UCase$ and Len.
Function Main() As Long
  Dim t As String, w As String, i As Long, p As Long, q As Long, n As Long
  t = ""
  For i = 1 To 100000
    t = t & Chr(97 + (i * 7) Mod 26) & Chr(97 + (i * 3) Mod 26) & Left$("qrstuvw", i Mod 6) & " "
  Next i
  n = 0
  p = 1
  Do While p < Len(t)
    q = InStr(p, t, " ")
    w = UCase$(Mid$(t, p, q - p))
    If InStr("AEIOU", Left$(w, 1)) > 0 Then n = n + Len(w)
    n = n + Asc(Right$(w, 1)) Mod 3
    p = q + 1
  Loop
  Main = n
End Function
