#!/usr/bin/env bash
# Builds everything in build/ (Release) and runs every test.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/tools/dependances.sh"
cmake -S "$racine" -B "$racine/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$racine/build" --parallel "$(nproc)"
cd "$racine/build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
