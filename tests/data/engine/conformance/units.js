import "lib.js";
echo(twice(4) + "," + unitvar);
