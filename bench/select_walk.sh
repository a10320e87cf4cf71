#!/bin/sh
# Times the shell's own directory search (searchDirectories in tool mode) on a generated
# tree of 10,000 directories against `find DIR -type d`, and prints both and the ratio.
# Usage: bench/select_walk.sh [directories] [fan-out] [files per directory]
# BUILD_DIR chooses the (Release) build folder; default build-bench beside the sources.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_SANITIZE=OFF >/dev/null
cmake --build "$build" --target qz_bench_select_walk -j2 >/dev/null
exec "$build/bench/qz_bench_select_walk" "$@"
