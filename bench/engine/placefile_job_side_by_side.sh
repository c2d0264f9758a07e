#!/bin/bash
# A 20 MB placefile's share of a headless 1920 x 1080 -makegraphic job, whole processes, for two
# builds side by side in one run: rounds of alternating jobs (each build with an empty map file,
# without and with the placefile listed shown in placefiles.dat), then the medians of wall time,
# CPU time (user + system) and peak memory (maximum resident set) per build and case.
# Usage: bench/engine/placefile_job_side_by_side.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR [ROUNDS]
set -euo pipefail
before=$(realpath "$1")
after=$(realpath "$2")
rounds=${3:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The same text as GeneratePlacefile in placefile_bench.cpp.
/usr/bin/python3 - "$scratch/bench.txt" <<'PY'
import sys
parts, i = ["Title: Benchmark\r\nRefresh: 1\r\nThreshold: 999\r\n"], 0
size = len(parts[0])
while size < 20 << 20:
    lat, lon = "%f" % (25 + (i % 2000) * 0.01), "%f" % (-120 + (i % 5000) * 0.01)
    p = lat + ", " + lon
    s = ("Color: %d 128 64\r\n" % (i % 256) +
         "Icon: " + p + ", 45, 1, 2, \"Cell %d\\nMoving NE\"\r\n" % i +
         "Text: " + p + ", 1, \"Label, %d\", \"Hover\"\r\n" % i +
         "Place: " + p + ", \"Town\"\r\n" +
         "Object: " + p + "\r\nIcon: 0, 10, 0, 1, 1\r\nEnd:\r\n" +
         "Line: 2, 0, \"Front\"\r\n" + p + "\r\n" + lat + ", -100.5\r\n30.5, -95.25\r\nEnd:\r\n" +
         "Triangles:\r\n" + p + "\r\n30.1, -95.1, 255, 0, 0\r\n30.2, -95.3, 0, 255, 0, 128\r\nEnd:\r\n")
    if i % 10 == 0:
        s += "Polygon:\r\n" + p + "\r\n30, -95\r\n31, -96\r\n" + p + "\r\nEnd:\r\n"
    s += "; a comment line\r\n"
    parts.append(s)
    size += len(s)
    i += 1
open(sys.argv[1], "wb").write("".join(parts).encode())
PY

# A placefiles.dat record (5,132 bytes) listing the placefile shown.
/usr/bin/python3 - "$scratch/bench.txt" "$scratch/placefiles.dat" <<'PY'
import struct, sys
source, title = sys.argv[1], "Benchmark"
chars = lambda text, size: text.encode("latin-1").ljust(size, b"\0")
record = chars(source, 1024) + chars(title, 4096) + struct.pack("<iiB", len(source), len(title), 0)
open(sys.argv[2], "wb").write(record + bytes(3))
PY
: >"$scratch/empty.qzmap"
mkdir -p "$scratch/shader_cache"

job() {  # build case -> "wall cpu peak-KiB"
  local data="$scratch/data-$RANDOM"
  mkdir -p "$data"
  [ "$2" = placefile ] && cp "$scratch/placefiles.dat" "$data/"
  (cd "$1" && env -u DISPLAY -u WAYLAND_DISPLAY STORMQUILL_DATA="$data/" \
      STORMQUILL_SERVICE_BASE=http://127.0.0.1:1 MESA_SHADER_CACHE_DIR="$scratch/shader_cache" \
      /usr/bin/time -f "%e %U %S %M" -o "$scratch/time.txt" ./Stormquill \
      "-makegraphic;$scratch/empty.qzmap;$scratch/out.png;3;30;0;1920;1080" >/dev/null 2>&1)
  rm -rf "$data"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$scratch/time.txt"
}

for round in $(seq "$rounds"); do
  for build in before after; do
    dir=$before
    [ $build = after ] && dir=$after
    for case in empty placefile; do
      echo "$build $case $(job "$dir" $case)"
    done
  done
done | /usr/bin/python3 -c '
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in sys.stdin:
    build, case, wall, cpu, peak = line.split()
    runs[build, case].append((float(wall), float(cpu), int(peak) / 1024))
print("%-8s %-10s %9s %9s %9s" % ("build", "case", "wall s", "cpu s", "peak MiB"))
for (build, case), values in sorted(runs.items()):
    print("%-8s %-10s %9.2f %9.2f %9.0f" % ((build, case) +
                                           tuple(statistics.median(v[i] for v in values)
                                                 for i in range(3))))
'
