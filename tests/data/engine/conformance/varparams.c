/* Checks that a host call can swap variables and array elements given as arguments, and default
   parameter values. */
variant x = 1, y = "two";
hostswap(x, y);
echo(x + "," + y + ",");
variant arr = {"a", "b"};
hostswap(arr[0], arr[1]);
echo(arr[0] + arr[1] + ",");
string greet(string s = "world") { return "hi " + s; }
echo(greet() + "," + greet("you"));
