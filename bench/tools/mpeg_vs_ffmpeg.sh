#!/usr/bin/env bash
# Encodes the same 1280 × 720 frames (ffmpeg's testsrc2 pattern, as BMP files) with our MPEG-1
# encoder through mpeg_encode_folder and with ffmpeg's mpeg1video encoder, both at one fixed
# quantiser with intra pictures only (ffmpeg: -qscale:v, -g 1, -threads 1), and prints for each
# the speed (frames per second, reading the BMP files included), the size and the luma PSNR
# against the frames. Our I/P pattern (an I picture every 16 frames) is shown as well.
#
#   bench/tools/mpeg_vs_ffmpeg.sh [MPEG_ENCODE_FOLDER=build/tests/mpeg_encode_folder] [QUANTISER=9] [FRAMES=90]
set -euo pipefail

tool=${1:-build/tests/mpeg_encode_folder}
quantiser=${2:-9}
frames=${3:-90}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=30" -frames:v "$frames" -pix_fmt bgr24 "$work/f%04d.bmp"
cat "$work"/*.bmp > /dev/null  # both encoders read the frames from the page cache

# Milliseconds a command takes.
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@" > /dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# Luma PSNR over all pictures; pictures are paired by number (elementary streams carry no time stamps).
luma_psnr() {
  ffmpeg -nostdin -i "$1" -framerate 30 -i "$work/f%04d.bmp" \
    -lavfi "[0:v]setpts=N/TB,format=yuv420p[a];[1:v]setpts=N/TB,format=yuv420p[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR y:\([0-9.inf]*\) .*/\1/p' | tail -1
}

report() {  # name, milliseconds, file
  awk -v name="$1" -v ms="$2" -v n="$frames" -v size="$(stat -c %s "$3")" -v psnr="$(luma_psnr "$3")" \
    'BEGIN { printf "%-34s %8.1f fps %10d bytes  luma PSNR %s dB\n", name, n * 1000 / (ms > 0 ? ms : 1), size, psnr }'
}

echo "$frames frames of 1280x720, quantiser $quantiser"
ms=$(milliseconds "$tool" "$work" "$work/ours_intra.mpg" "$quantiser" 2500 1)
report "ours, intra only" "$ms" "$work/ours_intra.mpg"
ms=$(milliseconds ffmpeg -nostdin -v error -framerate 30 -i "$work/f%04d.bmp" -c:v mpeg1video \
  -qscale:v "$quantiser" -g 1 -threads 1 -f mpeg1video "$work/ffmpeg_intra.mpg")
report "ffmpeg mpeg1video, intra only" "$ms" "$work/ffmpeg_intra.mpg"
ms=$(milliseconds "$tool" "$work" "$work/ours_ip.mpg" "$quantiser" 2500 16)
report "ours, I every 16 frames, P between" "$ms" "$work/ours_ip.mpg"
