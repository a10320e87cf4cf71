#!/bin/sh
# The shell's own directory search (searchDirectories in tool mode, as the drive selection
# runs it, with the tree lines and the 500-record list) as a whole process against
# find DIR -type d on the same tree, the two alternated (median of the per-pair ratios with
# their minimum and maximum):
#   10,000 and 100,000 directories (goal <= 2), a folder of 20,000 subdirectories (goal <= 3)
# and the peak RSS (VmHWM) of the process that runs the shell's walk of 100,000 directories.
# Usage: bench/select_walk.sh  (PAIRS=n pairs, default 9; BUILD_DIR default build-rel)
set -eu
. "$(dirname "$0")/dos_walk_lib.sh"
bench_build qz_bench_select_walk qz_bench_dos_walk
qz="$build/bench/qz_bench_select_walk"
make="$build/bench/qz_bench_dos_walk"
work=$(mktemp -d /tmp/qz-select-walk-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "making the trees in $work ..."
"$make" tree "$work/t10k" 10000 10 3
"$make" tree "$work/t100k" 100000 10 1
"$make" flat "$work/flat" 20000

header
compare "shell walk, 10,000 dirs" 2 "'$qz' '$work/t10k'" "find '$work/t10k' -type d"
compare "shell walk, 100,000 dirs" 2 "'$qz' '$work/t100k'" "find '$work/t100k' -type d"
compare "shell walk, folder of 20,000 subdirectories" 3 "'$qz' '$work/flat'" "find '$work/flat' -type d"
set -- $("$qz" "$work/t100k")
echo "shell walk of 100,000 dirs: $1 records listed, peak RSS (VmHWM) $(awk -v k="$2" 'BEGIN { printf "%.1f", k / 1024 }') MiB (goal <= 8)"
