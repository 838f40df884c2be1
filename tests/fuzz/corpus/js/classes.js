#language js
var d = new TInfo(); d["k"] = 1;
