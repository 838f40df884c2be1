var a = [1, 2, "x"];
echo(a[0] + a[2] + a.length);
