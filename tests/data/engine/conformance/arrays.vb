Dim a, b, m, i, sum
a = [1, 2, 3]
a(3) = 4
echo a.length & ","
b = a
b(0) = 9
echo a(0) & "," & b(0) & ","
m = [[1, 2], [3, 4]]
m(1, 0) = 7
echo m(1)(0) & ","
sum = 0
For i = 0 To a.length - 1
  sum += a(i)
Next
echo sum
