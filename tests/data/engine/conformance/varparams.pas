var x, y: variant; arr: array of variant;
function greet(s: string = 'world'): string; begin Result := 'hi ' + s; end;
begin
  x := 1; y := 'two';
  hostswap(x, y);
  echo(x + ',' + y + ',');
  arr := ['a', 'b'];
  hostswap(arr[0], arr[1]);
  echo(arr[0] + arr[1] + ',');
  echo(greet + ',' + greet('you'));
end.
