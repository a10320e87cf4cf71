# Shared by bench/dos_walk.sh and bench/select_walk.sh (sourced, not run).
#
# compare LABEL GOAL CMD_A CMD_B: runs the two commands (whole processes, output
# discarded) PAIRS times in alternation, A first in even pairs and B first in odd ones,
# after one warm-up run of each, and prints the median of the per-pair ratios A/B with their
# minimum and maximum, the median times, and whether the median meets the goal (A/B <= GOAL).

PAIRS=${PAIRS:-9}

bench_build() {
  src=$(cd "$(dirname "$0")/.." && pwd)
  build=${BUILD_DIR:-$src/build-rel}
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF \
    -DQZ_SANITIZE=OFF >/dev/null
  nice cmake --build "$build" --target "$@" >/dev/null
}

elapsed_ns() {
  t0=$(date +%s%N)
  eval "$1" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $((t1 - t0))
}

compare() {
  label=$1 goal=$2 a=$3 b=$4
  elapsed_ns "$a" >/dev/null
  elapsed_ns "$b" >/dev/null
  rows=""
  i=0
  while [ "$i" -lt "$PAIRS" ]; do
    if [ $((i % 2)) -eq 0 ]; then
      ta=$(elapsed_ns "$a")
      tb=$(elapsed_ns "$b")
    else
      tb=$(elapsed_ns "$b")
      ta=$(elapsed_ns "$a")
    fi
    rows="$rows$ta $tb
"
    i=$((i + 1))
  done
  printf '%s' "$rows" | awk -v label="$label" -v goal="$goal" '
    function median(v, n,    i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) {
        t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
      }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { n++; a[n] = $1 / 1e6; b[n] = $2 / 1e6; r[n] = $1 / $2 }
    END {
      ma = median(a, n); mb = median(b, n); mr = median(r, n)
      min = r[1]; max = r[n]
      printf "%-44s %9.1f ms %9.1f ms   ratio %5.2f (min %.2f, max %.2f)  goal <= %s: %s\n",
        label, ma, mb, mr, min, max, goal, (mr <= goal ? "met" : "MISSED")
    }'
}

header() {
  printf "%-44s %12s %12s   (median of %s alternated pairs, whole processes)\n" \
    "case" "QZ" "yardstick" "$PAIRS"
}
