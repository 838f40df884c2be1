var x = ((((((1))))));
if (x) { { { echo(x); } } } else echo(0)
