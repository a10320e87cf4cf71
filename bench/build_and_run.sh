#!/bin/sh
# Builds one benchmark program (Release, no sanitizers) and runs it with the given arguments.
# Usage: bench/build_and_run.sh TARGET [arguments...]
# BUILD_DIR chooses the build folder; default build-bench beside the sources.
set -eu
target=$1
shift
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_SANITIZE=OFF >/dev/null
cmake --build "$build" --target "$target" -j2 >/dev/null
exec "$build/bench/$target" "$@"
