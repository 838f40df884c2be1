#language pascal
{ Counts down and shows a child runner calling back into this script. }
var
  i: integer;

procedure ChildDone(id: integer);
begin
  echo('child ' + id + ' finished');
end;

begin
  for i := 3 downto 1 do
    echo(i);
  runthread('#language js'#13#10'echo("hello from a child runner");', 'child', '', 'ChildDone');
  waitthread();
  echo('lift-off');
end.
