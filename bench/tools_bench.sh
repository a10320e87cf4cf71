#!/usr/bin/env bash
# Benchmark of the suite's integrity checker and scanner (figures, not a test).
#
#   bench/tools_bench.sh [qzb|qzscan|all]          (default: all)
#
# Three shapes of files, on a machine of their own, in the page cache:
#   small   20,000 files of 4 KB in 100 folders
#   folder  20,000 files of 4 KB in one folder
#   large   32 files of 8 MiB
# Every comparison runs the two sides alternately RUNS times and prints the median of the
# per-pair ratios with their min and max (and the median seconds of each side).
#   QZB      Secure and Validate against sha256sum over the same files (goal <= 1.0 x), by
#            bench/qzb_bench.sh.
#   QZSCAN   with 20,000 and 200,000 random signatures (16 to 64 bytes, some with ?? and
#            {n-m} gaps) plus planted ones, as one .ndb file beside QZSCAN.EXE that
#            clamscan gets too (-d): against sha256sum (goal <= 1.0 x), against clamscan,
#            peak memory (goal <= 64 MiB), and both must report exactly the planted files.
# clamscan comes from the Debian package clamav; without it its figures are left out.
# Environment: BUILD (build-rel), RUNS (5), CLAM_RUNS (RUNS), SHAPES, SIGNATURE_SETS, KEEP=1
# keeps the files.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-rel}
RUNS=${RUNS:-5}
CLAM_RUNS=${CLAM_RUNS:-$RUNS}  # clamscan takes minutes with 200,000 signatures; 0 leaves it out
SHAPES=${SHAPES:-"small folder large"}
SIGNATURE_SETS=${SIGNATURE_SETS:-"20000 200000"}
WHAT=${1:-all}
. "$ROOT/bench/tools_machine.sh"

build_tools() {
  echo "== building the tools (Release) in $BUILD"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF >/dev/null
  nice cmake --build "$BUILD" --target qzb_exe qzscan_exe >/dev/null
}

make_machine() {
  WORK=$(mktemp -d /tmp/qz-bench-XXXXXX)
  [ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/C/QZ"
  cp "$BUILD/QZB.EXE" "$BUILD/QZSCAN.EXE" "$WORK/C/QZ/"
  tools_machine "$WORK"
}

# The shapes, with the planted signatures' bytes in a few files of each (listed in
# $WORK/planted.<shape>) and those signatures in $WORK/planted.ndb.
make_shapes() {
  echo "== writing the shapes: $SHAPES"
  python3 - "$WORK" $SHAPES <<'PY'
import os, random, sys
work, shapes = sys.argv[1], sys.argv[2:]
rng = random.Random(1994)
def rand(n): return rng.randbytes(n)

# Planted signatures: anywhere, at offset 0, and 100 bytes before the end of the file.
planted = []  # (name, offset form, hex, bytes to plant, where)
for i in range(12):
    a, b = rand(rng.randint(8, 20)), rand(rng.randint(8, 20))
    gap = rng.randint(1, 6)
    hexsig = a.hex() + "{%d-%d}" % (gap - 1, gap + 2) + b[:3].hex() + "??" + b[4:].hex()
    body = a + rand(gap) + b
    where = "*" if i % 4 else ("0" if i % 8 == 0 else "EOF-%d" % (len(body) + 100))
    planted.append(("Bench.Planted%02d" % i, where, hexsig, body))
with open(os.path.join(work, "planted.ndb"), "w") as f:
    for name, where, hexsig, _ in planted:
        f.write("%s:0:%s:%s\n" % (name, where, hexsig))

layout = {"small": (20000, 4096, 100), "folder": (20000, 4096, 1), "large": (32, 8 << 20, 1)}
for shape in shapes:
    count, size, folders = layout[shape]
    top = os.path.join(work, "C", shape.upper())
    chosen = {rng.randrange(count): planted[(k * 5 + len(shape)) % len(planted)]
              for k in range(4)}
    names = []
    for n in range(count):
        d = os.path.join(top, "D%03d" % (n % folders)) if folders > 1 else top
        if n < folders: os.makedirs(d, exist_ok=True)
        data = bytearray(rand(size))
        rel = os.path.relpath(os.path.join(d, "F%05d.BIN" % n), top)
        if n in chosen:
            name, where, _, body = chosen[n]
            at = (0 if where == "0" else size - 100 - len(body) if where.startswith("EOF")
                  else rng.randrange(0, size - len(body)))
            data[at:at + len(body)] = body
            names.append(rel)
        with open(os.path.join(top, rel), "wb") as f:
            f.write(data)
    with open(os.path.join(work, "planted." + shape), "w") as f:
        f.write("".join(sorted(x + "\n" for x in names)))
PY
  find "$WORK/C" -type f -print0 | xargs -0 cat > /dev/null  # everything in the page cache
}

# N random signatures, 16 to 64 bytes, some with ?? and {n-m}, plus the planted ones.
make_signatures() {
  python3 - "$WORK" "$1" <<'PY'
import random, sys
work, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(count)
with open(work + "/C/QZ/BENCH.NDB", "w") as f:
    for i in range(count):
        n = rng.randint(16, 64)
        parts = [rng.randbytes(n).hex()]
        if rng.random() < 0.3:  # a gap of a few bytes between two halves
            cut = 2 * rng.randint(8, n - 8)
            g = rng.randint(0, 4)
            parts = [parts[0][:cut], "{%d-%d}" % (g, g + rng.randint(1, 8)), parts[0][cut:]]
        for _ in range(rng.choice((0, 0, 1, 2))):  # a wildcard byte or two, away from the ends
            k = rng.randrange(len(parts))
            p = parts[k]
            if p.startswith("{") or len(p) < 24: continue
            j = 2 * rng.randint(5, len(p) // 2 - 6)
            parts[k] = p[:j] + "??" + p[j + 2:]
        f.write("Bench.Sig%06d:0:*:%s\n" % (i, "".join(parts)))
    f.write(open(work + "/planted.ndb").read())
PY
}

# Seconds and peak memory (KiB) of one command into T and M; its output in $WORK/last.out.
timed() {
  /usr/bin/time -f "%e %M" -o "$WORK/time.out" "$@" > "$WORK/last.out" 2>&1 || true
  read -r T M < <(tail -n 1 "$WORK/time.out")
}

sha_side() { timed sh -c "find '$WORK/C/${1^^}' -type f -print0 | xargs -0 sha256sum"; }
qzscan_side() { QZ_DOS_PROGRAM='C:\QZ\QZSCAN.EXE' timed "$WORK/C/QZ/QZSCAN.EXE" " C:\\${1^^}"; }
clam_side() {
  timed clamscan --no-summary --infected -r -d "$WORK/C/QZ/BENCH.NDB" "$WORK/C/${1^^}"
}

# The files each side reported, relative to the shape's folder, sorted.
qzscan_found() {
  grep -o '^C:\\[^ ]*  infected' "$WORK/C/QZSCAN.RPT" | sed 's/  infected$//' |
    sed "s/^C:\\\\${1^^}\\\\//; s/\\\\/\\//g" | sort
}
clam_found() { grep ' FOUND$' "$WORK/last.out" | sed "s/: .*//; s|^$WORK/C/${1^^}/||" | sort; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# compare LABEL "SIDE_A ARGS" "SIDE_B ARGS" [CHECK]: the two sides alternately, RUNS pairs;
# CHECK (a function) runs after each side with the side's name.
compare() {
  local label=$1 a=$2 b=$3 check=${4:-} runs=${5:-$RUNS} i ta tb ma=0
  local ratios=() times_a=() times_b=()
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      $a; ta=$T; ma=$((M > ma ? M : ma)); [ -z "$check" ] || $check a
      $b; tb=$T; [ -z "$check" ] || $check b
    else
      $b; tb=$T; [ -z "$check" ] || $check b
      $a; ta=$T; ma=$((M > ma ? M : ma)); [ -z "$check" ] || $check a
    fi
    ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
    times_a+=("$ta")
    times_b+=("$tb")
  done
  local med min max
  med=$(printf '%s\n' "${ratios[@]}" | median)
  min=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
  max=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
  printf "%-44s %6.2fx (min %.2f, max %.2f)  %7.2fs vs %7.2fs  peak %5d MiB\n" "$label" "$med" \
    "$min" "$max" "$(printf '%s\n' "${times_a[@]}" | median)" \
    "$(printf '%s\n' "${times_b[@]}" | median)" $((ma / 1024))
}

# --- QZB ---------------------------------------------------------------------------------
bench_qzb() {
  echo
  BUILD="$BUILD" PAIRS="$RUNS" "$ROOT/bench/qzb_bench.sh"
}

# --- QZSCAN ------------------------------------------------------------------------------
DETECTION_ERRORS=0
# After each run of a scanner (side a: QZSCAN; side b: clamscan in the pair against it):
# exactly the planted files of the shape?
check_planted() {
  local who found
  if [ "$1" = a ]; then
    who=QZSCAN
    found=$(qzscan_found "$CURRENT_SHAPE")
  elif [ "$CURRENT_PAIR" = clamscan ]; then
    who=clamscan
    found=$(clam_found "$CURRENT_SHAPE")
  else
    return 0
  fi
  if [ "$found" != "$(cat "$WORK/planted.$CURRENT_SHAPE")" ]; then
    echo "   $who did not report exactly the planted files in $CURRENT_SHAPE:"
    diff <(echo "$found") "$WORK/planted.$CURRENT_SHAPE" | head -5 || true
    DETECTION_ERRORS=$((DETECTION_ERRORS + 1))
  fi
}

bench_qzscan() {
  local count shape have_clam=1
  command -v clamscan > /dev/null 2>&1 && [ "$CLAM_RUNS" -gt 0 ] || have_clam=0
  for count in $SIGNATURE_SETS; do
    make_signatures "$count"
    echo
    echo "== QZSCAN with $count random + 12 planted signatures (BENCH.NDB, also given to clamscan)"
    for shape in $SHAPES; do
      CURRENT_SHAPE=$shape
      CURRENT_PAIR=sha256sum
      compare "QZSCAN / sha256sum   $shape" "qzscan_side $shape" "sha_side $shape" check_planted
      if [ "$have_clam" = 1 ]; then
        CURRENT_PAIR=clamscan
        compare "QZSCAN / clamscan    $shape" "qzscan_side $shape" "clam_side $shape" check_planted \
          "$CLAM_RUNS"
      fi
    done
    grep -m1 '^Signatures:' "$WORK/C/QZSCAN.RPT" || true
  done
  [ "$have_clam" = 1 ] || echo "clamscan: left out (CLAM_RUNS=0, or no Debian package clamav)"
  if [ "$DETECTION_ERRORS" = 0 ]; then
    echo "detections: every run of QZSCAN$([ "$have_clam" = 1 ] && echo " and clamscan") reported exactly the planted files"
  else
    echo "detections: $DETECTION_ERRORS runs did not report exactly the planted files"
  fi
}

build_tools
make_machine
make_shapes
case "$WHAT" in
  qzb) bench_qzb ;;
  qzscan) bench_qzscan ;;
  *) bench_qzscan; bench_qzb ;;
esac
