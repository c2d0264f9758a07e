#!/bin/bash
# CPU use of Stormquill at rest, one program after the other in one run: each starts on its own
# Xvfb screen of 1920 x 1080 with an empty data folder and no reachable services, settles for
# SETTLE seconds (default 10), and its user + system CPU time over the next WINDOW seconds
# (default 10) is read from /proc and shown in % of one core.
# Usage: bench/engine/idle_cpu.sh PROGRAM [PROGRAM ...]
set -euo pipefail
settle=${SETTLE:-10}
window=${WINDOW:-10}
ticks=$(getconf CLK_TCK)

measure() {
  local program=$1 data
  data=$(mktemp -d)
  STORMQUILL_HOME=$(dirname "$program") STORMQUILL_DATA="$data/" \
  STORMQUILL_SERVICE_BASE=http://127.0.0.1:9 \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$1" >/dev/null 2>&1 & pid=$!
      sleep "$2"
      cpu() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
      start=$(cpu); sleep "$3"; end=$(cpu)
      kill $pid; wait $pid 2>/dev/null || true
      awk -v t="$((end - start))" -v hz="$4" -v w="$3" \
        "BEGIN { printf \"%6.2f %% of one core\", 100 * t / hz / w }"
    ' _ "$program" "$settle" "$window" "$ticks"
  rm -rf "$data"
}

for program in "$@"; do
  printf '%-60s %s\n' "$program" "$(measure "$program")"
done
