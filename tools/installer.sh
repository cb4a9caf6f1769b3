#!/usr/bin/env bash
# Installs the build dependencies, builds Orvane, installs Orvane.vst3 into
# ~/.vst3 and renders a short demo phrase through each of the four reverb
# types with the installed module.
#
# With --windows: builds the 64-bit Windows module instead (cross-built with
# MinGW-w64 in build-windows/) and renders the demo phrase through it under
# Wine with the test host built for Windows; the bundle is left in
# build-windows/ to be copied to a Windows machine.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)

# rendre_demo <folder> <title> <bundle> <host command...>: the dry phrase and
# the four types rendered by that host through that bundle, then their list.
# The demo renders offline: no window and no X display needed.
rendre_demo() {
  local demo=$1 titre=$2 bundle=$3 type f
  shift 3
  unset DISPLAY
  mkdir -p "$demo"
  "$@" demo "$demo/phrase.wav" >/dev/null
  for type in Room Plate Hall Vocal; do
    "$@" rendre "$bundle" "$demo/phrase.wav" "$demo/orvane_$type.wav" type=$type mix=35 >/dev/null
  done
  echo "$titre"
  for f in phrase orvane_Room orvane_Plate orvane_Hall orvane_Vocal; do
    echo "  $demo/$f.wav"
  done
}

if [ "${1:-}" = "--windows" ]; then
  bash "$racine/tools/dependances.sh" --windows
  construction="$racine/build-windows"
  cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64.cmake"
  cmake --build "$construction" --parallel "$(nproc)" --target Orvane_VST3 orvane_hote

  bundle="$construction/Orvane_artefacts/Release/VST3/Orvane.vst3"
  echo "Module Windows : $bundle (à copier dans C:\Program Files\Common Files\VST3)"

  # Under Wine without a display (its null graphics driver).
  rendre_demo "$construction/demo" "Démo rendue par le module Windows sous Wine (phrase sèche puis les quatre types) :" \
    "$bundle" bash "$racine/tools/wine.sh" "$construction/wine" "$construction/tools/orvane_hote_artefacts/Release/orvane_hote.exe"
  exit 0
fi

construction="$racine/build"

bash "$racine/tools/dependances.sh"

cmake -S "$racine" -B "$construction" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$construction" --parallel "$(nproc)" --target Orvane_VST3 orvane_hote

bundle="$construction/Orvane_artefacts/Release/VST3/Orvane.vst3"
hote="$construction/tools/orvane_hote_artefacts/Release/orvane_hote"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Orvane.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Orvane.vst3 installé dans $HOME/.vst3/Orvane.vst3"

rendre_demo "$construction/demo" "Démo (phrase sèche puis les quatre types) :" "$HOME/.vst3/Orvane.vst3" "$hote"
