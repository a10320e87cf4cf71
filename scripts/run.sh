#!/usr/bin/env bash
# Builds the shell and starts it on the demo machine in this terminal.
# Extra arguments go to QZ.EXE (for example /0 or /V).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TESTS=OFF -DQZ_BENCH=OFF >/dev/null
cmake --build "$root/build"
exec "$root/build/demo/C/QZ/QZ.EXE" --machine "$root/build/demo/machine.toml" "$@"
