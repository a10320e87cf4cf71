#!/usr/bin/env bash
# Benchmark of the integrity checker QZB against sha256sum over the very same files
# (figures, not a test). Three shapes of tree:
#   big      32 files of 8 MiB in one folder
#   small    20,000 files of 4 KB in 100 folders
#   folder   20,000 files of 4 KB in one folder
# For each shape and each of Secure (/S) and Validate, QZB and sha256sum run PAIRS times,
# alternating which goes first; the figure is the median of the per-pair ratios
# QZB / sha256sum, with the smallest and largest. Goal: <= 1.0 in every row.
# Everything runs from the page cache (the files are read once before timing).
#
#   BUILD=dir (default build-rel)   PAIRS=n (default 7)   SHAPES="big small folder"
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-rel}
PAIRS=${PAIRS:-7}
SHAPES=${SHAPES:-"big small folder"}

if [ ! -x "$BUILD/QZB.EXE" ]; then
  echo "== building QZB (Release) in $BUILD"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target qzb_exe >/dev/null
fi

WORK=$(mktemp -d /tmp/qzb-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/C/QZ"
cp "$BUILD/QZB.EXE" "$WORK/C/QZ/"
. "$ROOT/bench/tools_machine.sh"
tools_machine "$WORK"
export QZ_DOS_PROGRAM='C:\QZ\QZB.EXE'

# make_shape NAME FILES FOLDERS BYTES: random program files under C:\NAME.
make_shape() {
  python3 - "$WORK/C/$1" "$2" "$3" "$4" <<'PY'
import os, sys
root, files, folders, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
exts = ["COM", "EXE", "OVL", "SYS", "BIN", "DLL"]
for i in range(files):
    d = root if folders == 1 else os.path.join(root, "D%03d" % (i % folders))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "F%05d.%s" % (i, exts[i % len(exts)])), "wb") as f:
        f.write(os.urandom(size))
PY
  find "$WORK/C/$1" -type f -print0 | xargs -0 cat > /dev/null
}

# seconds CMD...: wall time of one run, its output kept in $WORK/last.out.
seconds() {
  local s e
  s=$(date +%s.%N)
  "$@" > "$WORK/last.out" 2>&1 || true
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.4f", e - s }'
}

sha_of_tree() {
  find "$1" -type f ! -name QZB.KWD -print0 | xargs -0 sha256sum > /dev/null
}

# pairs LABEL HOSTDIR QZB-ARGUMENT: PAIRS alternated pairs; prints median, min and max.
pairs() {
  local label=$1 dir=$2 arg=$3 i q s ratios=() key
  key=$(printf '%s' "$label" | tr -c 'A-Za-z0-9' '_')
  for ((i = 0; i < PAIRS; i++)); do
    if ((i % 2 == 0)); then
      s=$(seconds sha_of_tree "$dir")
      q=$(seconds "$WORK/C/QZ/QZB.EXE" "$arg")
    else
      q=$(seconds "$WORK/C/QZ/QZB.EXE" "$arg")
      s=$(seconds sha_of_tree "$dir")
    fi
    ratios+=("$(awk -v q="$q" -v s="$s" 'BEGIN { printf "%.3f", (s > 0 ? q / s : 0) }')")
    printf '%s %s %s\n' "$q" "$s" "${ratios[-1]}" >> "$WORK/$key.pairs"
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk -v label="$label" '
    { r[NR] = $1 }
    END {
      med = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%-34s median %5.2fx  (min %.2f, max %.2f, %d pairs)%s\n", label, med, r[1], r[NR], NR,
             (med <= 1.0 ? "" : "   above the goal of 1.0")
    }'
  awk '{ q += $1; s += $2 } END { printf "%34s QZB %.3f s, sha256sum %.3f s (means)\n", "", q / NR, s / NR }' \
    "$WORK/$key.pairs"
}

# The summary of the report, its wrapped lines joined again.
summary_of_report() {
  tr -d '\r' < "$WORK/C/QZB.RPT" | awk '/^Summary:/ { s = $0; on = 1; next } on && /^  / { s = s " " substr($0, 3); next } { on = 0 } END { print s }'
}

echo "== QZB against sha256sum (ratio of wall times, QZB / sha256sum)"
for shape in $SHAPES; do
  case $shape in
    big) make_shape QZBBIG 32 1 $((8 * 1024 * 1024)) ;;
    small) make_shape QZBSMALL 20000 100 4096 ;;
    folder) make_shape QZBFOLD 20000 1 4096 ;;
    *) echo "unknown shape $shape"; exit 2 ;;
  esac
  name=$(case $shape in big) echo QZBBIG ;; small) echo QZBSMALL ;; folder) echo QZBFOLD ;; esac)
  pairs "$shape: Secure (/S)" "$WORK/C/$name" "C:\\$name/S"
  pairs "$shape: Validate" "$WORK/C/$name" "C:\\$name"
  summary_of_report | grep -q "changed: 0, new: 0, missing: 0" ||
    echo "   (the validation did not find everything unchanged: $(summary_of_report))"
  rm -rf "${WORK:?}/C/$name"
done
