# A ring of 12 points, 30 degrees apart, 20 mm around point 1,
# each marked with a cross: sh ring.sh > ring.txt
fmt='%-4.4s%4d %3d %3d %2d %9.3f %9.3f %9.3f%1.1s%9.3f  \n'
rec() { LC_ALL=C printf "$fmt" "$@"; }

echo "A ring of crosses, 50 x 50 mm at 254 dpi."
rec B  254 0 0 0   0  0 0 '' 0
rec F    0 0 0 0  50 50 0 '' 0
rec PX   1 -1 0 0 27 27 0 '' 0
n=0
while [ $n -lt 12 ]; do
  rec PR $((n + 2)) 1 0 0 20 $((n * 30)) 0 '' 0
  rec J  0 $((n + 2)) 0 5 4 0 0 '' 0
  n=$((n + 1))
done
rec CL   0 1 0 1  20  0 0 '' 0
