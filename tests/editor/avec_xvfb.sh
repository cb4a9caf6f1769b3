#!/bin/sh
# Runs a command with DISPLAY on a private Xvfb server; Xvfb picks a free
# display number itself (-displayfd), so test processes can run in parallel.
numero=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numero" 2>/dev/null &
pid=$!
i=0
while [ ! -s "$numero" ] && [ $i -lt 200 ]; do
  sleep 0.05
  i=$((i + 1))
done
affichage=$(cat "$numero")
rm -f "$numero"
if [ -z "$affichage" ]; then
  kill "$pid" 2>/dev/null
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$affichage" "$@"
rc=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
