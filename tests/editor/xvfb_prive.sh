#!/bin/sh
# Runs a command with DISPLAY on a private Xvfb server of the window's size.
#   xvfb_prive.sh <command> [arguments...]
# The display number is a free one from 100 up, never :0: programs without a
# DISPLAY of their own fall back to :0 and must not find a test's server
# there (it would vanish under them). -noreset keeps atoms that a client
# created after it disconnects.
i=0
while [ $i -lt 50 ]; do
  n=$((100 + ($$ + i * 7919) % 800))
  i=$((i + 1))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -noreset -screen 0 1000x716x24 -nolisten tcp 2>/dev/null &
  pid=$!
  k=0
  while [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null && [ $k -lt 200 ]; do
    sleep 0.05
    k=$((k + 1))
  done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
    DISPLAY=":$n" "$@"
    rc=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit $rc
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
echo "Xvfb did not start" >&2
exit 1
