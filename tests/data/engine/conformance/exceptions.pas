var x: variant;
function f: string;
begin
  try
    Result := 'r';
    exit;
  finally
    echo('f');
  end;
end;
begin
  try raise Exception.Create('bad'); except on E: Exception do echo('caught ' + E.Message + ','); end;
  try x := 1 / 0; except echo(ExceptionMessage + ','); end;
  echo(f + ',');
  try
    try raise 'in'; except echo(ExceptionMessage); raise; end;
  except
    on E2: Exception do echo('/' + E2.Message);
  end;
end.
