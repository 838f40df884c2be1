try { throw "bad"; } catch (e) { echo("caught " + e + ","); }
try { var x = 1 / 0; } catch (e) { echo(e + ","); }
function f() { try { return "r"; } finally { echo("f"); } }
echo(f() + ",");
try {
  try { throw "in"; } catch (e) { echo(e); throw e; }
} catch (e2) { echo("/" + e2); }
