#!/usr/bin/env bash
# Installs the build dependencies, builds everything and runs every test.
#   tools/tester.sh           Release, in build/, then the 64-bit Windows
#                             build in build-windows/, its tests under Wine
#   tools/tester.sh --debug   Debug (JUCE's assertions on), in build-debug/
#   tools/tester.sh --asan    AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/
#   tools/tester.sh --tsan    ThreadSanitizer, in build-tsan/
#   tools/tester.sh --clang   Release built by clang, in build-clang/
# JOBS=<n> sets how many compilations and tests run at once (default: one per core).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=build
type=Release
drapeaux=""
avertissements=()
paquets=()
# GCC's sanitizer instrumentation raises false warnings of its own (mostly
# maybe-uninitialized): those builds show warnings without stopping at them.
case "${1:-}" in
  "") ;;
  --debug) dossier=build-debug; type=Debug ;;
  --asan) dossier=build-asan; drapeaux="-g -fsanitize=address,undefined -fno-omit-frame-pointer"
          avertissements=(--compile-no-warning-as-error) ;;
  --tsan) dossier=build-tsan; drapeaux="-g -fsanitize=thread"; avertissements=(--compile-no-warning-as-error) ;;
  --clang) dossier=build-clang; paquets=(clang); export CC=clang CXX=clang++ ;;
  *) echo "usage: $0 [--debug | --asan | --tsan | --clang]" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}

bash "$racine/tools/dependances.sh" --ardour "${paquets[@]}"
# The shell scripts' lint (settings in .shellcheckrc).
find "$racine/tools" "$racine/tests" -name '*.sh' -print0 | xargs -0 shellcheck
# The C++ layout (.clang-format): a file not laid out so fails the run.
git -C "$racine" ls-files -z '*.cpp' '*.h' | (cd "$racine" && xargs -0 clang-format --dry-run --Werror)
cmake -S "$racine" -B "$racine/$dossier" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${avertissements[@]}" \
  -DCMAKE_C_FLAGS="$drapeaux" -DCMAKE_CXX_FLAGS="$drapeaux" \
  -DCMAKE_EXE_LINKER_FLAGS="$drapeaux" -DCMAKE_SHARED_LINKER_FLAGS="$drapeaux" \
  -DCMAKE_MODULE_LINKER_FLAGS="$drapeaux"
cmake --build "$racine/$dossier" --parallel "$jobs"

# An undefined-behaviour report fails its test instead of scrolling by.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The races left inside JUCE's wrapper are named there, and only those.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$racine/tests/tsan.supp}"
(cd "$racine/$dossier" && ctest --output-on-failure --parallel "$jobs" --timeout 600)

if [ "$dossier" = build ]; then
  # Cross-built with MinGW-w64; CTest runs its programs under Wine. Its
  # screenshot goes beside the Linux ones.
  bash "$racine/tools/dependances.sh" --windows
  cmake -S "$racine" -B "$racine/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64.cmake" -DORVANE_DOSSIER_CAPTURES="$racine/build/captures"
  cmake --build "$racine/build-windows" --parallel "$jobs"
  (cd "$racine/build-windows" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
fi
