#!/bin/bash
# Where the CPU of a build from scratch goes: configures BUILD_DIR (a new folder) with no compiler
# cache, every compile and link launched through record_cpu.sh, builds TARGETS (default: all) at
# JOBS jobs (default 2) under nice, and prints the CPU seconds (user + system) of the compiles,
# the links and the whole build, per folder of the build tree, and the TOP heaviest translation
# units (default 25). CPU time, unlike wall time, holds on a machine that others load too.
# Extra cmake arguments follow the folder.
# Usage: [JOBS=2] [TOP=25] [TARGETS="all"] bench/compile/compile_cpu.sh BUILD_DIR [-DVAR=value ...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build_dir=$1
shift
[ -e "$build_dir" ] && { echo "$build_dir exists: give a new folder" >&2; exit 1; }

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCCACHE_PROGRAM="$here/record_cpu.sh" \
  -DCMAKE_CXX_LINKER_LAUNCHER="$here/record_cpu.sh" -DCMAKE_C_LINKER_LAUNCHER="$here/record_cpu.sh" \
  "$@" >/dev/null
# shellcheck disable=SC2086
/usr/bin/time -o "$build_dir/build_cpu.txt" -f "%U %S %e" \
  nice cmake --build "$build_dir" -j "${JOBS:-2}" --target ${TARGETS:-all} >"$build_dir/build_output.txt"

bash "$here/cpu_summary.sh" "$build_dir"
