#!/bin/sh
# Opens the editor of the built bundle through the test host in a real window
# on a private Xvfb screen of the window's size, plays audio for a few
# seconds and saves the whole screen as PNG.
#   capture_editeur.sh <orvane_hote> <Orvane.vst3> <sortie.png>
set -u
hote=$1
bundle=$2
sortie=$3
mkdir -p "$(dirname "$sortie")"
rm -f "$sortie" "$sortie.xwd"

# Xvfb picks a free display number itself (-displayfd).
numero=$(mktemp)
Xvfb -displayfd 3 -noreset -screen 0 1000x716x24 -nolisten tcp 3>"$numero" 2>/dev/null &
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
export DISPLAY=":$affichage"

# Without a window manager these atoms do not exist and JUCE's window dies
# with BadAtom: create them.
# (-noreset keeps them when xprop disconnects.)
for atome in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
    _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_WINDOW_TYPE_COMBO _NET_WM_STATE \
    _NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS \
    _NET_WM_ALLOWED_ACTIONS _NET_WM_ACTION_MOVE _NET_WM_ACTION_RESIZE _NET_WM_ACTION_CLOSE \
    _NET_WM_ACTION_MINIMIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT; do
  xprop -root -f _ATOME_ORVANE 32a -set _ATOME_ORVANE "$atome"
done

"$hote" editeur "$bundle" --secondes=4 --capture="$sortie.xwd"
rc=$?
if [ $rc -eq 0 ]; then
  xwdtopnm "$sortie.xwd" 2>/dev/null | pnmtopng > "$sortie" 2>/dev/null
  # A black or empty screen compresses to a few kB; the window is far larger.
  [ -s "$sortie" ] && [ "$(wc -c < "$sortie")" -gt 50000 ] || rc=1
fi
rm -f "$sortie.xwd"

kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit $rc
