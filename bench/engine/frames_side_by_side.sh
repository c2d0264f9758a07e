#!/bin/bash
# The frame benchmarks of two builds side by side in one run: each benchmark program of the
# first build folder, then the same of the second, three repetitions each, median real time.
# Run from anywhere; each program runs in its own build folder (where the shaders and map data
# lie). Usage: bench/engine/frames_side_by_side.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR
set -euo pipefail
before=$(realpath "$1")
after=$(realpath "$2")

medians() {  # name,real time,unit per line
  (cd "$1" && "./$2" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv 2>/dev/null) |
    awk -F, '$1 ~ /_median"?$/ { gsub(/"/, "", $1); sub(/_median$/, "", $1); print $1 "," $3 "," $5 }'
}

printf '%-40s %12s %12s %5s %8s\n' benchmark before after unit speed-up
for program in engine_frame_bench engine_basemap_bench; do
  join -t, <(medians "$before" "$program" | sort) <(medians "$after" "$program" | sort) |
    awk -F, '{ printf "%-40s %12.2f %12.2f %5s %7.1fx\n", $1, $2, $4, $5, $2 / $4 }'
done
