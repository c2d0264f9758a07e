#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: when everything is already there it prints nothing and exits 0.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ ccache pkg-config lld clang-format
  # program libraries
  qt6-base-dev libqt6opengl6-dev libxkbcommon-dev qt6-serialport-dev libgl-dev libepoxy-dev libegl-dev libgbm-dev
  libegl-mesa0 libgl1-mesa-dri libglu1-mesa-dev libfreetype-dev libfontconfig-dev
  libcurl4-openssl-dev libssl-dev libgif-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libzip-dev
  zlib1g-dev libpugixml-dev libshp-dev libeccodes-dev libopenjp2-7-dev libsecret-1-dev
  # fonts standing in for the Windows fonts
  fonts-crosextra-carlito fonts-liberation2 fonts-comic-neue fonts-dejavu-core
  # data generation inputs
  weather-util-data gmt gmt-gshhg-low xplanet-images libeccodes-tools libeccodes-data
  python3 python3-numpy
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libxcb1-dev xvfb xauth x11-utils
  gdal-bin libgdal-dev ffmpeg imagemagick socat zip python3-pyftpdlib xdotool
  # the fuzz targets (clang with its libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
)

# The data generator runs npm; machines that come with Node.js keep theirs.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
