#!/bin/sh
# Times the shell's own directory search (searchDirectories in tool mode) on a generated
# tree of 10,000 directories against `find DIR -type d`, and prints both and the ratio.
# Usage: bench/select_walk.sh [directories] [fan-out] [files per directory]
# BUILD_DIR chooses the (Release) build folder; default build-bench beside the sources.
exec "$(dirname "$0")/build_and_run.sh" qz_bench_select_walk "$@"
