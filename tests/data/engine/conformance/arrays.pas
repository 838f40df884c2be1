var a, b, m: array of variant;
  i, sum: integer;
begin
  a := [1, 2, 3];
  a[3] := 4;
  echo(a.length + ',');
  b := a;
  b[0] := 9;
  echo(a[0] + ',' + b[0] + ',');
  m := [[1, 2], [3, 4]];
  m[1][0] := 7;
  echo(m[1, 0] + ',');
  for i := 0 to a.length - 1 do sum := sum + a[i];
  echo(sum);
end.
