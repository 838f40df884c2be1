Dim x, y, arr
x = 1 : y = "two"
hostswap x, y
echo x & "," & y & ","
arr = ["a", "b"]
hostswap arr(0), arr(1)
echo arr(0) & arr(1) & ","
Function greet(Optional s = "world")
  greet = "hi " & s
End Function
echo greet() & "," & greet("you")
