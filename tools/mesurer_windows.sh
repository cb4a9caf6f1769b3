#!/usr/bin/env bash
# The engine's cost per stereo frame for Hall (bench_moteur, BM_Signal/2, its
# counter par_trame) in the Windows build under Wine against the Linux build,
# the two run in turn on one processor:
#   bash tools/mesurer_windows.sh [processor] [pairs]    (default: 5, 15 pairs)
# Builds Google Benchmark for MinGW into build-windows/ once, then
# bench_moteur in build/ and build-windows/. Prints each pair, then the
# minimum, median and maximum of each build and of the ratio Windows/Linux
# taken pair by pair (so a drift of the machine's speed cancels out).
# JOBS=<n> sets how many compilations run at once (default: one per core).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
coeur=${1:-5}
paires=${2:-15}
jobs=${JOBS:-$(nproc)}
linux="$racine/build"
windows="$racine/build-windows"

bash "$racine/tools/dependances.sh" --windows
bash "$racine/tools/bibliotheques_windows.sh" "$windows/mingw" --benchmark
# Configured as tools/tester.sh does; the Windows tree finds the library now.
cmake -S "$racine" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -S "$racine" -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64.cmake" >/dev/null
cmake --build "$linux" --parallel "$jobs" --target bench_moteur
cmake --build "$windows" --parallel "$jobs" --target bench_moteur

unset DISPLAY
# par_trame is computed from the thread's CPU time, which Wine reads in
# scheduler ticks: runs of 2 s keep that rounding small.
filtre=(--benchmark_filter='^BM_Signal/2$' --benchmark_min_time=2 --benchmark_format=json)
# mesure <command...>: one run on the chosen processor; prints the loop version
# and the nanoseconds per frame.
mesure() {
  taskset -c "$coeur" "$@" "${filtre[@]}" | awk '
    /"boucle":/ { gsub(/[",]/, "", $2); boucle = $2 }
    /"par_trame":/ { gsub(/,/, "", $2); ns = $2 * 1e9 }
    END { if (ns == "") exit 1; printf "%s %.2f\n", boucle, ns }'
}
commande_l=("$linux/bench/bench_moteur")
commande_w=(bash "$racine/tools/wine.sh" "$windows/wine" "$windows/bench/bench_moteur.exe")

echo "Hall, ns par trame stéréo, processeur $coeur, charge $(cut -d' ' -f1-3 /proc/loadavg)"
# One pair first, not counted (Wine's prefix, caches).
mesure "${commande_l[@]}" >/dev/null
mesure "${commande_w[@]}" >/dev/null
resultats=$(mktemp)
trap 'rm -f "$resultats"' EXIT
for i in $(seq "$paires"); do
  l=$(mesure "${commande_l[@]}")
  w=$(mesure "${commande_w[@]}")
  read -r boucle_l ns_l <<<"$l"
  read -r boucle_w ns_w <<<"$w"
  echo "$ns_l $ns_w" >>"$resultats"
  awk -v i="$i" -v l="$ns_l" -v w="$ns_w" \
    'BEGIN { printf "  paire %2d : Linux %8.2f  Windows %8.2f  rapport %.3f\n", i, l, w, w / l }'
done

# resume <label> <awk expression over $1 (Linux) and $2 (Windows)>
resume() {
  awk "{ print $2 }" "$resultats" | sort -g | awk -v nom="$1" '
    { v[NR] = $1 }
    END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-28s min %8.3f  médiane %8.3f  max %8.3f\n", nom, v[1], m, v[NR]
    }'
}
resume "Linux ($boucle_l)" "\$1"
resume "Windows sous Wine ($boucle_w)" "\$2"
resume "rapport Windows/Linux" "\$2 / \$1"
