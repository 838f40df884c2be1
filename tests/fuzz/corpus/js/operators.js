var x = 5; x += 3; x <<= 2; x %= 7; echo(x > 2 ? x : -x); echo(1 / 3, true); echo(null == undefined);
