#!/usr/bin/env bash
# A GoogleTest program's cases under Wine, whose start costs seconds: the
# program runs once for all of them and each case's CTest test reads its own
# account of that run.
#   cas_sous_wine.sh --tout <journal> <runner...> -- <program> [arguments...]
#       runs the whole program, writes its output to <journal>; fails only
#       when no case accounts for a failing end (each case's test shows the rest)
#   cas_sous_wine.sh <journal> <runner...> -- <program> --gtest_filter=<case> [arguments...]
#       the case's outcome in that run: its output, then success, skip or
#       failure (with the run's error output); a case that the run did not
#       reach, or any other use (--gtest_list_tests), runs alone as before
# The runner is the build's emulator (tools/wine.sh and its prefix).
# ORVANE_LIMITE_TOUS_LES_CAS bounds the whole run in seconds (default 1200):
# past it the case then running fails as unfinished.
set -uo pipefail
tout=non
if [ "${1:-}" = --tout ]; then
  tout=oui
  shift
fi
journal=${1:?journal}
shift
lanceur=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  lanceur+=("$1")
  shift
done
[ $# -ge 2 ] || { echo "usage: $0 [--tout] <journal> <runner...> -- <program> [arguments...]" >&2; exit 2; }
shift
programme=$1

# "[  FAILED  ] X" or the last "[ RUN      ] X" left without an end.
cas_en_defaut() {
  awk '
    index($0, "[ RUN      ] ") == 1 { cours = substr($0, 14) }
    index($0, "[       OK ] ") || index($0, "[  SKIPPED ] ") { cours = "" }
    index($0, "[  FAILED  ] ") { defaut = 1; cours = "" }
    END { exit (defaut || cours != "") ? 0 : 1 }' "$journal"
}

if [ $tout = oui ]; then
  rm -f "$journal" "$journal.erreurs" "$journal.code"
  timeout -k 30 "${ORVANE_LIMITE_TOUS_LES_CAS:-1200}" "${lanceur[@]}" "$@" >"$journal" 2>"$journal.erreurs"
  rc=$?
  cat "$journal" "$journal.erreurs"
  echo "$rc" > "$journal.code"
  [ "$rc" -ne 124 ] || echo "the run did not end within ${ORVANE_LIMITE_TOUS_LES_CAS:-1200} s"
  if [ "$rc" -ne 0 ] && ! cas_en_defaut; then
    echo "the program ended with code $rc, though no case failed"
    exit 1
  fi
  exit 0
fi

cas=""
for argument in "$@"; do
  case "$argument" in
    --gtest_filter=*) cas=${argument#--gtest_filter=} ;;
  esac
done
seul() { exec "${lanceur[@]}" "$@"; }
# A journal left by a run of an older build of the program tells nothing.
if [ -z "$cas" ] || [ ! -f "$journal.code" ] || [ "$journal" -ot "$programme" ]; then
  seul "$@"
fi
# Prints the case's lines and ends with its outcome: 0 passed or skipped,
# 1 failed, 2 did not end, 3 never started.
awk -v cas="$cas" '
  function marque(m,   i, reste) {
    i = index($0, m cas)
    if (! i) return 0
    reste = substr($0, i + length(m cas))
    return reste == "" || reste ~ /^( \(|, where )/
  }
  ! dedans && marque("[ RUN      ] ") { dedans = 1 }
  ! dedans { next }
  { print }
  marque("[       OK ] ") || marque("[  SKIPPED ] ") { issue = 0; exit }
  marque("[  FAILED  ] ") { issue = 1; exit }
  END { if (issue != "") exit issue; exit dedans ? 2 : 3 }' "$journal"
issue=$?
case $issue in
  0) exit 0 ;;
  1) echo "--- the run's error output:"; cat "$journal.erreurs"; exit 1 ;;
  2) echo "--- the program ended with code $(cat "$journal.code") during this case; its error output:"
     cat "$journal.erreurs"; exit 1 ;;
  *) seul "$@" ;;
esac
