#!/bin/bash
# CPU use of Stormquill at rest, one program after the other in one run: each starts on its own
# Xvfb screen of 1920 x 1080 with an empty data folder and no reachable services, settles for
# SETTLE seconds (default 10), and its user + system CPU time over the next WINDOW seconds
# (default 10) is read from /proc and shown in % of one core. With CLICKS set ("X,Y X,Y ..."
# screen pixels), those points of the main window are clicked after half the settling time:
# CLICKS="200,70 292,70 374,70" presses the head bar's Radars, Stations and Buoys buttons, which
# show layers whose labels follow the view. With ROUNDS=N (default 1) the programs are measured
# in turn N times over.
# Usage: [CLICKS="200,70 292,70 374,70"] [ROUNDS=3] bench/engine/idle_cpu.sh PROGRAM [PROGRAM ...]
set -euo pipefail
settle=${SETTLE:-10}
window=${WINDOW:-10}
clicks=${CLICKS:-}
rounds=${ROUNDS:-1}
ticks=$(getconf CLK_TCK)

measure() {
  local program data
  # The program folder must be absolute: the program changes its working folder, and a relative
  # STORMQUILL_HOME then finds no shaders or map data, which rests at almost no CPU.
  program=$(realpath "$1")
  data=$(mktemp -d)
  STORMQUILL_HOME=$(dirname "$program") STORMQUILL_DATA="$data/" \
  STORMQUILL_SERVICE_BASE=http://127.0.0.1:9 \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$1" >/dev/null 2>&1 & pid=$!
      if [ -n "$5" ]; then
        sleep "$(($2 / 2))"
        xdotool search --sync --onlyvisible --pid "$pid" --name Stormquill >/dev/null
        for point in $5; do
          xdotool mousemove --sync "${point%,*}" "${point#*,}" click 1
          sleep 0.5
        done
        xdotool mousemove 1000 1070  # the pointer rests on the status bar
        sleep "$(($2 - $2 / 2))"
      else
        sleep "$2"
      fi
      cpu() { awk "{print \$14 + \$15}" /proc/$pid/stat; }
      start=$(cpu); sleep "$3"; end=$(cpu)
      kill $pid; wait $pid 2>/dev/null || true
      awk -v t="$((end - start))" -v hz="$4" -v w="$3" \
        "BEGIN { printf \"%6.2f %% of one core\", 100 * t / hz / w }"
    ' _ "$program" "$settle" "$window" "$ticks" "$clicks"
  rm -rf "$data"
}

for ((round = 0; round < rounds; ++round)); do
  for program in "$@"; do
    printf '%-60s %s\n' "$program" "$(measure "$program")"
  done
done
