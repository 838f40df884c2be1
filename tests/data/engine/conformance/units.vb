Imports "lib.vb"
echo twice(4) & "," & unitvar
