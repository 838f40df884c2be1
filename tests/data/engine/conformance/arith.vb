echo 1 + 2 * 3 : echo ","
echo 7 / 2 : echo ","
echo 7 Mod 3 : echo ","
echo "5" + 1 : echo ","
echo "5" * 2 : echo ","
Dim big As Integer = 2147483647
big = big + 1 : echo big : echo ","
echo 0.1 + 0.2 : echo ","
echo 1 = 1.0 : echo ","
echo -7 + 4
