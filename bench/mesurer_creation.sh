#!/bin/sh
# What a host waits for, through the real bundle, each figure from fresh
# processes (the first instance of a process starts the editor's warm-up):
# - creating the first instance, then a second one right after, through the
#   host on the VST3 SDK's interfaces alone (orvane_hotesdk creation: the
#   component's createInstance and initialize), without a display and on a
#   private Xvfb display;
# - with the display, through the test host (JUCE's hosting, orvane_hote
#   ouverture): the window opened at once after creating the instance, and
#   1 s after it, up to the moment it shows on the screen.
# Medians, with the lowest and highest, in milliseconds.
#
#   sh bench/mesurer_creation.sh <build folder> [rounds] [bundle ...]
#
# Bundles default to the build's own; give another build's (a copy of an
# older one) to compare them run for run, interleaved: each round measures
# every bundle once, on a display of its own, so that a busy moment of the
# machine falls on all of them alike.
set -eu

ici=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --tour ]; then
  # One round, on the display in $DISPLAY: --tour <folder> <SDK host> <JUCE host> <bundle>...
  dossier=$2 hotesdk=$3 hote=$4
  shift 4
  k=0
  for b in "$@"; do
    k=$((k + 1))
    for cas in sans_ecran ecran; do
      ecran=$DISPLAY
      [ $cas = ecran ] || ecran=:-1
      DISPLAY=$ecran "$hotesdk" creation "$b" --fois=2 \
        | awk -v f="$dossier/$k.$cas" '$1 == "creation" { sub ("composant_ms=", "", $3); print $3 >> (f ".creation" ($2 + 1)) }'
    done
    for attente in 0 1; do
      "$hote" ouverture "$b" --attente=$attente \
        | awk -v f="$dossier/$k.ecran.fenetre_apres_$attente" '$1 == "fenetre" { print $2 >> f }'
    done
  done
  exit 0
fi

build=$1
tours=${2:-10}
shift $(($# > 1 ? 2 : 1))
[ $# -gt 0 ] || set -- "$build/Orvane_artefacts/Release/VST3/Orvane.vst3"

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
i=0
while [ $i -lt "$tours" ]; do
  i=$((i + 1))
  sh "$ici/../tests/editor/xvfb_prive.sh" sh "$0" --tour "$dossier" "$build/tools/hotesdk/orvane_hotesdk" \
    "$build/tools/orvane_hote_artefacts/Release/orvane_hote" "$@"
done

k=0
for b in "$@"; do
  k=$((k + 1))
  echo "$b"
  for f in "$dossier/$k".*; do
    [ -e "$f" ] || continue
    sort -n "$f" | awk -v n="${f#"$dossier/$k".}" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "  %-28s median %7.1f  (%.1f to %.1f, %d runs)\n", n, m, v[1], v[NR], NR }'
  done
done
