#!/bin/sh
# Runs a command with DISPLAY on a private Xvfb server of the window's size.
#   xvfb_prive.sh <command> [arguments...]
# The display number is a free one from 100 up, never :0: programs without a
# DISPLAY of their own fall back to :0 and must not find a test's server
# there (it would vanish under them). -noreset keeps the atoms created below
# after xprop disconnects.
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
    export DISPLAY=":$n"
    # Without a window manager these atoms do not exist and JUCE's window dies
    # with BadAtom: create them.
    for atome in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
        _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
        _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS \
        _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_MOVE _NET_WM_ACTION_RESIZE _NET_WM_ACTION_CLOSE \
        _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT; do
      xprop -root -f _ATOME_ORVANE 32a -set _ATOME_ORVANE "$atome"
    done
    "$@"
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
