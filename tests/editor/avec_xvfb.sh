#!/bin/sh
# Runs a command with DISPLAY on a private Xvfb server.
# The display number is drawn at random from 100..899 and retried while taken:
# never :0, which JUCE programs without DISPLAY try by default (a test running
# headless beside this one must not find our server and lose it when it stops).
numero=$(mktemp)
pid=""
affichage=""
essai=0
while [ -z "$affichage" ] && [ $essai -lt 30 ]; do
  essai=$((essai + 1))
  d=$(( $(od -An -N2 -tu2 /dev/urandom) % 800 + 100 ))
  : >"$numero"
  Xvfb ":$d" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numero" 2>/dev/null &
  pid=$!
  i=0
  while [ ! -s "$numero" ] && [ $i -lt 200 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.05
    i=$((i + 1))
  done
  if [ -s "$numero" ]; then
    affichage=$(cat "$numero")
  else
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
done
rm -f "$numero"
if [ -z "$affichage" ]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$affichage" "$@"
rc=$?
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
