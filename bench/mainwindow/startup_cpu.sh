#!/bin/bash
# Start-up cost of Stormquill builds side by side, in processor time rather than wall time (which
# other programs on a shared machine disturb far more): the empty 1920 x 1080 headless image job,
# run ROUNDS times (default 5) for each program in turn, each run with an empty data folder and
# no reachable services. Shows the user + system seconds and the peak resident memory of every
# run, then the median seconds per program. With INSTRUCTIONS=1 each program also runs once under
# callgrind and its instruction count (all threads) is shown. The driver keys its compiled
# shaders by the processor's features, which differ under valgrind: with KEPT_DATA=1 two uncounted
# runs under valgrind's plainest tool fill the folder for them first, so that the count is that of
# a later job and not of a first one.
# A job keeps the graphics driver's compiled shaders in its data folder, so an empty folder
# measures the first job on a machine. With KEPT_DATA=1 each program keeps one data folder for
# all its runs, filled by three uncounted runs first (this driver's cache settles only in the
# third job): every later job, as a user runs them.
# Usage: [ROUNDS=5] [INSTRUCTIONS=1] [KEPT_DATA=1] bench/mainwindow/startup_cpu.sh PROGRAM ...
set -euo pipefail
rounds=${ROUNDS:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/empty.qzmap"
job="-makegraphic;$scratch/empty.qzmap;$scratch/out.dds;4;60;0;1920;1080"

# The program's own folder in the scratch folder.
folder() { echo "$scratch/$(echo "$1" | md5sum | cut -c1-8)"; }

# Runs the job with the program; what runs it ($2...) goes before the program.
job() {
  local program=$1 data
  shift
  if [ "${KEPT_DATA:-0}" = 1 ]; then
    data=$(folder "$program").data
    mkdir -p "$data"
  else
    data=$(mktemp -d "$scratch/data.XXXXXX")
  fi
  (cd "$(dirname "$program")" &&
    env -u DISPLAY -u WAYLAND_DISPLAY STORMQUILL_DATA="$data/" \
      STORMQUILL_SERVICE_BASE=http://127.0.0.1:9 "$@" "$program" "$job" >/dev/null 2>&1)
}

if [ "${KEPT_DATA:-0}" = 1 ]; then
  for program in "$@"; do
    for filling in 1 2 3; do
      job "$program"
    done
  done
fi
for ((round = 0; round < rounds; ++round)); do
  for program in "$@"; do
    job "$program" /usr/bin/time -f "%U %S %M" -o "$scratch/time"
    read -r user system peak <"$scratch/time"
    seconds=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    echo "$seconds" >>"$(folder "$program")"
    printf '%-50s %5s s CPU %6d MB peak\n' "$program" "$seconds" "$((peak / 1024))"
  done
done
for program in "$@"; do
  printf '%-50s median %s s CPU\n' "$program" \
    "$(sort -n "$(folder "$program")" | awk '{ v[NR] = $1 }
      END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
done
if [ "${INSTRUCTIONS:-0}" = 1 ]; then
  for program in "$@"; do
    if [ "${KEPT_DATA:-0}" = 1 ]; then
      for filling in 1 2; do
        job "$program" valgrind --tool=none
      done
    fi
    job "$program" valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out"
    printf '%-50s %s instructions\n' "$program" \
      "$(awk '/^summary:/ { print $2 }' "$scratch/callgrind.out")"
  done
fi
