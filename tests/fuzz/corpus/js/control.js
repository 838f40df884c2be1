try { throw "x"; } catch (e) { echo(e); } finally { echo(1); }
switch (2) { case 1: echo(1); case 2: echo(2); default: echo(3); }
