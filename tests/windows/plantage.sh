#!/usr/bin/env bash
# A Windows program ended by an unhandled exception fails under its runner,
# whichever thread faults and whatever code Wine ends it with; a program that
# ends normally still passes.
#   plantage.sh <case> <orvane_plantage.exe> <runner...>
set -uo pipefail
cas=$1
programme=$2
shift 2
sortie=$(mktemp)
erreurs=$(mktemp)
trap 'rm -f "$sortie" "$erreurs"' EXIT
"$@" "$programme" "$cas" >"$sortie" 2>"$erreurs"
rc=$?
echo "code $rc"
cat "$sortie" "$erreurs"
grep -qx depart "$sortie" || { echo "le programme n'a pas démarré"; exit 1; }
if [ "$cas" = normal ]; then
  if [ "$rc" -ne 0 ] || ! grep -qx fin "$sortie"; then
    echo "une fin normale doit réussir"
    exit 1
  fi
else
  if [ "$rc" -eq 0 ]; then
    echo "un plantage ($cas) passe pour une réussite"
    exit 1
  fi
  if grep -qx fin "$sortie"; then
    echo "le programme a continué après sa faute ($cas)"
    exit 1
  fi
fi
echo ok
