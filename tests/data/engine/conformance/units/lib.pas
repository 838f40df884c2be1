var unitvar: string = 'U';
function twice(x: integer): integer; begin Result := x * 2; end;
