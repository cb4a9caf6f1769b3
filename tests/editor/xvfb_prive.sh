#!/bin/sh
# Private Xvfb displays of the window's size for the tests.
#   xvfb_prive.sh <command> [arguments...]  runs the command on a display of its own
#   xvfb_prive.sh --ouvrir <file>           starts a display that several test processes
#                                           share; writes its name and server's PID to <file>
#   xvfb_prive.sh --fermer <file>           stops that display
#   xvfb_prive.sh --sur <command> [arguments...]
#                                           runs the command on the display named in the file
#                                           $ORVANE_ECRAN, or unchanged when it is not set
# The display number is a free one from 100 up, never :0: programs without a
# DISPLAY of their own fall back to :0 and must not find a test's server
# there (it would vanish under them). -noreset keeps the atoms created below
# after xprop disconnects.

# demarrer [<seconds>]: starts a server, sets n and pid; with a duration the
# server is detached from the caller and stops by itself after it, should
# nobody stop it.
demarrer() {
  i=0
  while [ $i -lt 50 ]; do
    n=$((100 + ($$ + i * 7919) % 800))
    i=$((i + 1))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    if [ $# -gt 0 ]; then
      timeout "$1" Xvfb ":$n" -noreset -screen 0 1000x716x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    else
      Xvfb ":$n" -noreset -screen 0 1000x716x24 -nolisten tcp 2>/dev/null &
    fi
    pid=$!
    k=0
    while [ ! -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null && [ $k -lt 200 ]; do
      sleep 0.05
      k=$((k + 1))
    done
    if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
      # Without a window manager these atoms do not exist and JUCE's window
      # dies with BadAtom: create them.
      for atome in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
          _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
          _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS \
          _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_MOVE _NET_WM_ACTION_RESIZE _NET_WM_ACTION_CLOSE \
          _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT; do
        DISPLAY=":$n" xprop -root -f _ATOME_ORVANE 32a -set _ATOME_ORVANE "$atome"
      done
      return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  echo "Xvfb did not start" >&2
  return 1
}

case "${1:-}" in
  --ouvrir)
    # An hour bounds a display whose closing test never ran (an interrupted run).
    demarrer 3600 || exit 1
    printf ':%s\n%s\n' "$n" "$pid" > "$2"
    ;;
  --fermer)
    [ -s "$2" ] || exit 0
    pid=$(sed -n 2p "$2")
    rm -f "$2"
    kill "$pid" 2>/dev/null
    k=0
    while kill -0 "$pid" 2>/dev/null && [ $k -lt 200 ]; do
      sleep 0.05
      k=$((k + 1))
    done
    ;;
  --sur)
    shift
    if [ -n "${ORVANE_ECRAN:-}" ]; then
      DISPLAY=$(sed -n 1p "$ORVANE_ECRAN" 2>/dev/null)
      [ -n "$DISPLAY" ] || { echo "no shared display in $ORVANE_ECRAN" >&2; exit 1; }
      export DISPLAY
    fi
    exec "$@"
    ;;
  *)
    demarrer || exit 1
    export DISPLAY=":$n"
    "$@"
    rc=$?
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit $rc
    ;;
esac
