var s, i, n, k: integer;
function name(v: integer): string;
begin
  case v of
    1: Result := 'one';
    2: Result := 'two';
  else
    Result := 'other';
  end;
end;
begin
  for i := 1 to 10 do
  begin
    if i = 3 then continue;
    if i > 7 then break;
    s := s + i;
  end;
  echo(s + ',');
  n := 3;
  while n > 0 do begin echo(n); n := n - 1; end;
  echo(',');
  echo(name(2) + ',' + name(5) + ',');
  if 5 > 3 then echo('big') else echo('small');
  repeat k := k + 1; until k >= 4;
  echo(',' + k);
end.
