var d = new TDict();
d["a"] = 1;
d.Items["b"] = "x";
echo(d.Count + "," + d["a"] + "," + d.items["b"] + "," + d.Has("a") + "," + d.Has("z"));
var e = TDict.Create;
e["k"] = "v";
echo("," + e["k"] + e.Count);
