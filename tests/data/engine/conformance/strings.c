/* Checks string indexing, length, assignment through an index, mixed string-number concatenation
   and character codes. */
string s = "Hello, World";
echo(s[1] + "," + s.length + "," + s[8] + ",");
s[1] = "J";
echo(s + ",");
echo("a" + 1 + 2); echo(",");
echo(1 + 2 + "a"); echo(",");
echo(#65 + "'q'");
