var unitvar = "U";
function twice(x) { return x * 2; }
