/* Runs loops with continue and break, a switch with default, if/else and do-while, and echoes one
   line of results, e.g. the for loop skips 3 and stops after 7, so s = 1+2+4+5+6+7 = 25. */
int s = 0;
for (int i = 1; i <= 10; i++) {
  if (i == 3) continue;
  if (i > 7) break;
  s += i;
}
echo(s + ",");
int n = 3;
while (n > 0) { echo(n); n--; }
echo(",");
string name(int v) {
  switch (v) {
    case 1: return "one";
    case 2: return "two";
    default: return "other";
  }
}
echo(name(2) + "," + name(5) + ",");
if (5 > 3) echo("big"); else echo("small");
int k = 0;
do { k++; } while (k < 4);
echo("," + k);
