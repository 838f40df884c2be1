uses 'lib.pas';
begin
  echo(twice(4) + ',' + unitvar);
end.
