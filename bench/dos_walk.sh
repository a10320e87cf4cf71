#!/bin/sh
# Times the drive selection's directory walk through the DOS services on a generated tree
# of 10,000 directories against `find DIR -type d`, and prints both and the ratio.
# Usage: bench/dos_walk.sh [directories] [fan-out] [files per directory]
# BUILD_DIR chooses the (Release) build folder; default build-bench beside the sources.
exec "$(dirname "$0")/build_and_run.sh" qz_bench_dos_walk "$@"
