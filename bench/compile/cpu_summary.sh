#!/bin/bash
# Sums a build folder's compile_cpu.log (written by record_cpu.sh): CPU seconds of compiles and
# links, per folder of the build tree, and the TOP heaviest translation units (default 25).
# Usage: [TOP=25] bench/compile/cpu_summary.sh BUILD_DIR
set -euo pipefail
build_dir=$1
log=$build_dir/compile_cpu.log
awk '
  { cpu = $1 + $2; file = $4
    kind = (file ~ /\.o$/) ? "compile" : "link"; total[kind] += cpu
    folder = file; sub(/\/CMakeFiles\/.*/, "", folder); if (folder == file) folder = "(top)"
    per_folder[kind " " folder] += cpu
    if (kind == "compile") { sub(/^.*CMakeFiles\/[^\/]*\.dir\//, "", file); print cpu, $3, file > "/dev/stderr" } }
  END {
    printf "compile CPU %8.1f s\nlink CPU    %8.1f s\n", total["compile"], total["link"]
    for (key in per_folder) printf "  %8.1f s  %s\n", per_folder[key], key | "sort -k3,3 -k1,1nr"
  }' "$log" 2>"$build_dir/per_tu.txt"
if [ -f "$build_dir/build_cpu.txt" ]; then
  read -r user system wall <"$build_dir/build_cpu.txt"
  echo "whole build: CPU $(echo "$user + $system" | bc) s, wall $wall s"
fi
echo "heaviest translation units (CPU s, peak KiB):"
sort -k1,1nr "$build_dir/per_tu.txt" | head -n "${TOP:-25}"
