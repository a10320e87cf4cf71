#!/usr/bin/env bash
# Benchmark of the suite's integrity checker and scanner (figures, not a test).
#
# Builds a corpus of program files (a few hundred MB, SIZE_MB to change it) on a machine of
# its own and prints, from one run, side by side:
#   QZB Secure and Validate   against sha256sum over the same files in three shapes of tree,
#                             alternated pairs (bench/qzb_bench.sh; goal: <= 1.0 x);
#   QZSCAN Scan               against ClamAV's clamscan with the same patterns as a custom
#                             .ndb database (same detections; goal: 3 x faster than
#                             clamscan, and no slower than sha256sum).
# clamscan comes from the Debian package clamav, installed here when missing; without it
# the other figures are still printed.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
SIZE_MB=${SIZE_MB:-300}
EXTRA_SIGNATURES=${EXTRA_SIGNATURES:-200}

echo "== building the tools (Release) in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target qzb_exe qzscan_exe -j2 >/dev/null

if ! command -v clamscan >/dev/null 2>&1; then
  echo "== installing clamav for the comparison"
  if ! { apt-get install -y -q clamav >/dev/null 2>&1 ||
         { apt-get update -q >/dev/null 2>&1 && apt-get install -y -q clamav >/dev/null 2>&1; }; }; then
    echo "   clamav could not be installed: the clamscan figures are left out"
  fi
fi

WORK=$(mktemp -d /tmp/qz-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/C/QZ" "$WORK/C/CORPUS"
cp "$BUILD/QZB.EXE" "$BUILD/QZSCAN.EXE" "$WORK/C/QZ/"
cat > "$WORK/machine.toml" <<'TOML'
[dos]
version = "6.22"
[dos.environment]
COMSPEC = 'C:\COMMAND.COM'
[drives]
C = { path = "C" }
TOML

echo "== building a corpus of $SIZE_MB MB with $EXTRA_SIGNATURES extra signatures"
python3 - "$WORK" "$SIZE_MB" "$EXTRA_SIGNATURES" <<'PY'
import os, random, sys
work, size_mb, extra = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(1994)
# The standard anti-virus test string, kept scrambled (XOR 5Ah) in this script.
eicar = bytes(b ^ 0x5A for b in bytes.fromhex(
    "026F157B0A7F1A1B0A016E060A00026F6E720A04736D1919736D277E1F13191B0877090E1B141E1B"
    "081E771B140E130C13080F09770E1F090E771C13161F7B7E12711270"))
assert eicar.startswith(b"X5O!") and len(eicar) == 68
prepend_marker = b"QZ-TEST-PREPENDED-SAMPLE"

# Extra signatures: random bytes with some wildcards and gaps, in both syntaxes.
defs, ndb, plants = [], [], []
for i in range(extra):
    parts_def, parts_ndb, plant = [], [], b""
    for k in range(rng.randint(1, 3)):
        lit = bytes(rng.randrange(256) for _ in range(rng.randint(6, 14)))
        if k:
            gmin = rng.randint(0, 4); gmax = gmin + rng.randint(1, 6)
            parts_def.append("{%d-%d}" % (gmin, gmax)); parts_ndb.append("{%d-%d}" % (gmin, gmax))
            plant += bytes(rng.randrange(256) for _ in range(rng.randint(gmin, gmax)))
        h = lit.hex().upper()
        if rng.random() < 0.3:  # one wildcard byte inside
            j = rng.randrange(1, len(lit) - 4)
            h = h[:2 * j] + "??" + h[2 * j + 2:]
        parts_def.append(h); parts_ndb.append(h)
        plant += lit
    name = "Bench.Sig%03d" % i
    defs.append("%s | any | %s" % (name, " ".join(parts_def)))
    ndb.append("%s:0:*:%s" % (name, "".join(parts_ndb)))
    plants.append(plant)
with open(os.path.join(work, "C", "QZ", "QZSCAN.DEF"), "w", newline="\r\n") as f:
    f.write("\n".join(defs) + "\n")
with open(os.path.join(work, "bench.ndb"), "w") as f:
    f.write("EICAR-Test-File:0:*:%s\n" % eicar.hex().upper())
    f.write("QZ-Test.Prepend:0:0:EB??%s\n" % prepend_marker.hex().upper())
    f.write("\n".join(ndb) + "\n")

exts = ["EXE", "COM", "BIN", "DLL", "OVL", "SYS"]
total, n = 0, 0
target = size_mb * 1024 * 1024
while total < target:
    d = os.path.join(work, "C", "CORPUS", "D%03d" % (n // 40))
    os.makedirs(d, exist_ok=True)
    size = int(2 ** rng.uniform(13, 22))  # 8 KB to 4 MB
    data = bytearray(os.urandom(size))
    kind = rng.random()
    if kind < 0.02:
        at = rng.randrange(0, size - len(eicar)); data[at:at + len(eicar)] = eicar
    elif kind < 0.03:
        data[0:2] = b"\xEB\x3E"; data[2:2 + len(prepend_marker)] = prepend_marker
    elif kind < 0.05:
        p = rng.choice(plants); at = rng.randrange(0, size - len(p)); data[at:at + len(p)] = p
    with open(os.path.join(d, "F%05d.%s" % (n, exts[n % len(exts)])), "wb") as f:
        f.write(data)
    total += size; n += 1
print("   %d files, %.0f MB" % (n, total / 1048576))
PY

CORPUS="$WORK/C/CORPUS"
export QZ_MACHINE="$WORK/machine.toml" QZ_DOS_PROGRAM='C:\QZ\QZB.EXE'
find "$CORPUS" -type f -print0 | xargs -0 cat > /dev/null  # everything in the page cache

seconds() {
  local s e
  s=$(date +%s.%N)
  "$@" > "$WORK/last.out" 2>&1 || true
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}
# The best of RUNS runs (the machine may be busy with other work).
RUNS=${RUNS:-3}
best() {
  local b="" t i
  for ((i = 0; i < RUNS; i++)); do
    t=$(seconds "$@")
    b=$(awk -v a="$b" -v t="$t" 'BEGIN { printf "%s", (a == "" || t < a) ? t : a }')
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

T_SHA=$(best sh -c "find '$CORPUS' -type f -print0 | xargs -0 sha256sum")
export QZ_DOS_PROGRAM='C:\QZ\QZSCAN.EXE'
T_SCAN=$(best "$WORK/C/QZ/QZSCAN.EXE" ' C:\CORPUS')
grep "infected:" "$WORK/C/QZSCAN.RPT" | grep -v "^Summary" | sed 's/  infected:.*//; s/.*\\//' | sort > "$WORK/qz.found"

T_CLAM=""
if command -v clamscan >/dev/null 2>&1; then
  T_CLAM=$(best clamscan --no-summary --infected -r -d "$WORK/bench.ndb" \
    --max-filesize=100M --max-scansize=100M "$CORPUS")
  grep "FOUND$" "$WORK/last.out" | sed 's/:.*//; s/.*\///' | sort > "$WORK/clam.found"
fi

echo
echo "== figures (seconds, best of $RUNS runs, files in the page cache)"
printf "%-28s %8.2f\n" "sha256sum" "$T_SHA"
printf "%-28s %8.2f   %sx sha256sum (goal <= 1.0)\n" "QZSCAN Scan" "$T_SCAN" "$(ratio "$T_SCAN" "$T_SHA")"
if [ -n "$T_CLAM" ]; then
  printf "%-28s %8.2f   QZSCAN is %sx faster (goal >= 3)\n" "clamscan (same patterns)" "$T_CLAM" "$(ratio "$T_CLAM" "$T_SCAN")"
  if cmp -s "$WORK/qz.found" "$WORK/clam.found"; then
    echo "detections: the same $(wc -l < "$WORK/qz.found") files"
  else
    echo "detections differ: QZSCAN $(wc -l < "$WORK/qz.found"), clamscan $(wc -l < "$WORK/clam.found")"
    diff "$WORK/qz.found" "$WORK/clam.found" | head -20 || true
  fi
else
  echo "clamscan: not available"
  echo "QZSCAN detections: $(wc -l < "$WORK/qz.found") files"
fi

# The integrity checker in its three shapes of tree, with the same build.
echo
BUILD="$BUILD" "$ROOT/bench/qzb_bench.sh"
