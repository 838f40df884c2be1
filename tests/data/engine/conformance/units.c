/*
 * Checks that a function and a global variable from an included unit work here.
 */
#include "lib.c"
echo(twice(4) + "," + unitvar);
