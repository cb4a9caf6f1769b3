#!/usr/bin/env bash
# Builds libjpeg-turbo and libpng for 64-bit Windows (MinGW-w64), once, from
# Debian's source packages into a prefix of the Windows build folder:
#   bash tools/bibliotheques_windows.sh <prefix> [--benchmark]
# Debian's JUCE includes the system's <jpeglib.h> and <png.h>; MinGW has no
# package of them. With --benchmark, Google Benchmark too (the Windows build
# then builds bench/). A library already in the prefix is left as it is.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
prefixe=${1:?prefix}
avec_benchmark=non
case "${2:-}" in
  "") ;;
  --benchmark) avec_benchmark=oui ;;
  *) echo "usage: $0 <prefix> [--benchmark]" >&2; exit 2 ;;
esac
mkdir -p "$prefixe"
prefixe=$(cd "$prefixe" && pwd)
chaine="$racine/cmake/mingw-w64.cmake"
sources="$prefixe/sources"

images=oui
if [ -f "$prefixe/lib/libjpeg.a" ] && [ -f "$prefixe/lib/libpng16.a" ] && [ -f "$prefixe/include/jpegint.h" ]; then
  images=non
fi
if [ -f "$prefixe/lib/cmake/benchmark/benchmarkConfig.cmake" ]; then
  avec_benchmark=non
fi
if [ $images = non ] && [ $avec_benchmark = non ]; then
  exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt-get source needs a deb-src entry; it goes in a file of its own.
if ! apt-cache showsrc libjpeg-turbo 2>/dev/null | grep -q '^Package:'; then
  $sudo tee /etc/apt/sources.list.d/orvane-sources.sources >/dev/null <<'FIN'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
FIN
  $sudo apt-get update -q
fi

# The index can name a version whose files are not there yet: each listed
# version is tried until one downloads.
telecharger() {
  local paquet=$1 version
  for version in $(apt-cache showsrc "$paquet" | awk '/^Version:/ {print $2}'); do
    if (cd "$sources" && apt-get source -q --download-only "$paquet=$version" >/dev/null 2>&1); then
      (cd "$sources" && dpkg-source -x --skip-patches "$(ls -1 "${paquet}_${version#*:}".dsc)" "$paquet" >/dev/null)
      return 0
    fi
  done
  echo "sources de $paquet introuvables" >&2
  return 1
}

rm -rf "$sources"
mkdir -p "$sources"

if [ $avec_benchmark = oui ]; then
  telecharger benchmark
  # Its version would otherwise be read from the tags of whatever Git
  # checkout holds this build folder. A cross build cannot run its checks
  # of std::regex and steady_clock: MinGW's C++ library has both.
  cmake -S "$sources/benchmark" -B "$sources/benchmark/construction" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$chaine" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixe" \
    -DCMAKE_DISABLE_FIND_PACKAGE_Git=ON -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF -DHAVE_STD_REGEX=ON -DHAVE_STEADY_CLOCK=ON >/dev/null
  cmake --build "$sources/benchmark/construction" --parallel "$(nproc)" --target install >/dev/null
fi

if [ $images = non ]; then
  rm -rf "$sources"
  exit 0
fi
telecharger libjpeg-turbo
telecharger libpng1.6

cmake -S "$sources/libjpeg-turbo" -B "$sources/libjpeg-turbo/construction" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$chaine" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixe" \
  -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 >/dev/null
cmake --build "$sources/libjpeg-turbo/construction" --parallel "$(nproc)" --target install >/dev/null

ORVANE_PREFIXE_MINGW="$prefixe" cmake -S "$sources/libpng1.6" -B "$sources/libpng1.6/construction" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$chaine" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefixe" \
  -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF >/dev/null
cmake --build "$sources/libpng1.6/construction" --parallel "$(nproc)" --target install >/dev/null

# JUCE's JPEG loader defines JPEG_INTERNALS and so needs jpegint.h, which is
# not installed. JUCE also wraps jpeglib in a namespace of its own and names
# the library's "boolean" there, which jconfig.h skips for Windows once
# rpcndr.h was read: the typedef is made unconditional.
cp "$sources/libjpeg-turbo/jpegint.h" "$prefixe/include/"
sed -i -e 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always: JUCE names this typedef in its own namespace */|' "$prefixe/include/jconfig.h"
if grep -q '__RPCNDR_H__' "$prefixe/include/jconfig.h"; then
  echo "jconfig.h: the guard of its boolean typedef was not found as expected" >&2
  exit 1
fi
rm -rf "$sources"
