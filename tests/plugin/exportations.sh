#!/usr/bin/env bash
# The module's dynamic symbol table holds exactly its VST3 entry points.
#   exportations.sh <Orvane.so>
set -euo pipefail
attendu=$'GetPluginFactory\nModuleEntry\nModuleExit'
obtenu=$(nm -D --defined-only "$1" | awk '{ print $NF }' | sort)
if [ "$obtenu" != "$attendu" ]; then
  echo "ECHEC: symboles exportes inattendus:" >&2
  diff <(echo "$attendu") <(echo "$obtenu") >&2 || true
  exit 1
fi
echo "ok: exportations"
