#!/usr/bin/env bash
# Installs what building and testing Orvane needs on Debian 12 (run as root,
# or with sudo available). Packages given as arguments are installed too;
# --windows first adds what the 64-bit Windows build needs (MinGW-w64, zlib
# for it, Wine, and dpkg-dev for the library sources); --ardour first adds
# Debian's Ardour 7, the real Linux host some tests run the bundle in.
set -euo pipefail
ardour=non
if [ "${1:-}" = "--ardour" ]; then
  shift
  ardour=oui
fi
windows=()
if [ "${1:-}" = "--windows" ]; then
  shift
  windows=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 dpkg-dev)
fi
paquets=(
  g++ cmake ninja-build pkg-config
  juce-modules-source
  libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libjpeg-dev libpng-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb x11-utils x11-apps netpbm fonts-dejavu-core fonts-liberation
  shellcheck clang-format
  "$@"
  "${windows[@]}"
)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q "${manquants[@]}"
fi
# Without its recommended packages (a sound server and its set-up among them).
if [ $ardour = oui ] && ! dpkg-query -W -f='${Status}' ardour 2>/dev/null | grep -q "install ok installed"; then
  [ ${#manquants[@]} -gt 0 ] || $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends ardour
fi
