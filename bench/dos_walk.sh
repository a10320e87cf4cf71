#!/bin/sh
# Times the drive selection's directory walk through the DOS services on a generated tree
# of 10,000 directories against `find DIR -type d`, and prints both and the ratio.
# Usage: bench/dos_walk.sh [directories] [fan-out] [files per directory]
# BUILD_DIR chooses the (Release) build folder; default build-bench beside the sources.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_SANITIZE=OFF >/dev/null
cmake --build "$build" --target qz_bench_dos_walk -j2 >/dev/null
exec "$build/bench/qz_bench_dos_walk" "$@"
