Dim s, i, n, k
s = 0
For i = 1 To 10
  If i = 3 Then Continue For
  If i > 7 Then Exit For
  s = s + i
Next
echo s & ","
n = 3
While n > 0
  echo n
  n = n - 1
Wend
echo ","
Function name(v)
  Select Case v
    Case 1
      name = "one"
    Case 2
      name = "two"
    Case Else
      name = "other"
  End Select
End Function
echo name(2) & "," & name(5) & ","
If 5 > 3 Then
  echo "big"
Else
  echo "small"
End If
k = 0
Do
  k = k + 1
Loop Until k >= 4
echo "," & k
