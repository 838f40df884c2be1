/* Unit included by units.c, giving it a global string and a doubling function. */
string unitvar = "U";
int twice(int x) { return x * 2; }
