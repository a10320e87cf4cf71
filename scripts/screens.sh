#!/usr/bin/env bash
# Writes the pictures of the shell's screens that the README shows (docs/screens/*.png):
# the stories of the golden-screen tests played on the test machine, so every run gives the
# same pictures.
#   scripts/screens.sh [BUILD_DIR]     (default: build-screens)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-screens}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target qz_screen_pictures
mkdir -p docs/screens
"$build/tests/qz_screen_pictures" docs/screens
