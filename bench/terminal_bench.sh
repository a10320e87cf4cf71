#!/bin/sh
# Runs the terminal front end benchmark (terminal_bench.py) on a Release build's demo
# machine: bytes written to the terminal against a full repaint per frame, and the time
# from a key arriving to the frame that shows its effect (median and worst), through a
# pseudo-terminal.
# Usage: bench/terminal_bench.sh [--rounds N]
# BUILD_DIR chooses the (Release) build folder; default build-bench beside the sources.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$src/build-bench}
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_SANITIZE=OFF >/dev/null
cmake --build "$build" --target demo -j2 >/dev/null
exec python3 "$src/bench/terminal_bench.py" "$build" "$@"
