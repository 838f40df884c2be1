Try
  Throw "bad"
Catch e As Exception
  echo "caught " & e.Message & ","
End Try
Try
  Dim x : x = 1 / 0
Catch e
  echo e & ","
End Try
Function f()
  Try
    Return "r"
  Finally
    echo "f"
  End Try
End Function
echo f() & ","
Try
  Try
    Throw "in"
  Catch e
    echo e
    Throw
  End Try
Catch e2
  echo "/" & e2
End Try
