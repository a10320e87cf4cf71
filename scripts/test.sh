#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then runs every fuzz target for a few seconds (QZ_FUZZ_SECONDS, default 5) so that a
# regression in a reader of outside input shows.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON >/dev/null
cmake --build "$root/build-test"
cd "$root/build-test"
ctest --output-on-failure -j"$(nproc)"
"$root/scripts/fuzz.sh" "${QZ_FUZZ_SECONDS:-5}"
