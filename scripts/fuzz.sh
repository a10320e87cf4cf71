#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz) and runs each for SECONDS seconds
# (default 5), starting from the seed inputs in fuzz/corpus/<target>. Prints the executions
# per target; fails when any target finds an input that crashes, trips a sanitizer or breaks
# one of its checks (the input is kept in build-fuzz/findings/<target>/).
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 600 dos_path
# Inputs a run finds worth keeping collect in build-fuzz/corpus/<target>, so a later run
# goes on from there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-5}"
shift || true
build="$root/build-fuzz"

all_targets=(input_parser machine_config config_files integrity_ini integrity_data program_image
             help_file scan_signature signature_formats dos_path)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g" \
    -DQZ_FUZZ=ON -DQZ_TESTS=OFF -DQZ_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  log="$build/logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  status=0
  nice "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" \
    >"$log" 2>&1 || status=$?
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$t: FINDING after ${execs:-?} executions (exit $status), input in $findings, log $log"
    grep -m5 -E "ERROR|runtime error|invariant violated|Test unit written" "$log" | sed 's/^/    /' || true
    failed+=("$t")
  else
    echo "fuzz_$t: ${execs:-?} executions in ${seconds}s, no finding"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]}"
  exit 1
fi
