Dim unitvar As String = "U"
Function twice(x)
  twice = x * 2
End Function
