var s = ' Chapter 12: The Road ';
var t = s.trim().toLowerCase();
var parts = t.split(':');
var a = [3, 1, 2];
a.push(4); a.sort((x, y) => x - y);
var o = {title: t, n: a.length};
echo(`${parts[0].substring(8)} ${a.join('-')} ${typeof o} ${Math.floor(2.5)} ${parseInt('7px')}`);
for (var v of a.map(x => x * 2)) if (t) echo(v);
echo(JSON.stringify([1, 'a', null]) + JSON.parse('{"a": [1, 2]}'));
