var s = "a"#13#10"b" + 'c\x41\u4E2D';
s[1] = "Z";
echo(s);
