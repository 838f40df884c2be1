/* Checks catching thrown strings and runtime errors, a finally block running when its function
   returns, and rethrowing with a bare throw. */
try { throw "bad"; } catch (Exception e) { echo("caught " + e.Message + ","); }
try { variant x = 1 / 0; } catch (e) { echo(e + ","); }
string f() { try { return "r"; } finally { echo("f"); } }
echo(f() + ",");
try {
  try { throw "in"; } catch (e) { echo(e); throw; }
} catch (e2) { echo("/" + e2); }
