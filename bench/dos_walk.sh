#!/bin/sh
# The DOS services on large trees, timed as whole processes against find on the same trees
# (the two alternated, median of the per-pair ratios with their minimum and maximum):
#   walk of 10,000 and of 100,000 directories      against find DIR -type d   (goal <= 2)
#   walk of a folder of 20,000 subdirectories       against find DIR -type d   (goal <= 3)
#   listing of a folder of 20,000 long names        against find DIR -maxdepth 1 (goal <= 3)
# and the peak RSS of the walk of 100,000 directories.
# Usage: bench/dos_walk.sh     (PAIRS=n pairs, default 9; BUILD_DIR default build-rel)
set -eu
. "$(dirname "$0")/dos_walk_lib.sh"
bench_build qz_bench_dos_walk
qz="$build/bench/qz_bench_dos_walk"
work=$(mktemp -d /tmp/qz-dos-walk-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "making the trees in $work ..."
"$qz" tree "$work/t10k" 10000 10 3
"$qz" tree "$work/t100k" 100000 10 1
"$qz" flat "$work/flat" 20000
"$qz" long "$work/long" 20000

header
compare "walk, 10,000 dirs (fan-out 10, 3 files each)" 2 "'$qz' walk '$work/t10k'" "find '$work/t10k' -type d"
compare "walk, 100,000 dirs (fan-out 10, 1 file each)" 2 "'$qz' walk '$work/t100k'" "find '$work/t100k' -type d"
compare "walk, one folder of 20,000 subdirectories" 3 "'$qz' walk '$work/flat'" "find '$work/flat' -type d"
compare "listing of 20,000 long names" 3 "'$qz' list '$work/long'" "find '$work/long' -maxdepth 1"
set -- $("$qz" walk "$work/t100k")
echo "walk of 100,000 dirs: $1 directories entered, peak RSS (VmHWM) $(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
