var x = 1, y = "two";
hostswap(x, y);
echo(x + "," + y + ",");
var arr = ["a", "b"];
hostswap(arr[0], arr[1]);
echo(arr[0] + arr[1] + ",");
function greet(s = "world") { return "hi " + s; }
echo(greet() + "," + greet("you"));
