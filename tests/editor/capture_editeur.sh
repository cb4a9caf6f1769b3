#!/bin/sh
# Opens the editor of the built bundle through the test host in a real window
# on the display (a private Xvfb screen of the window's size, see
# xvfb_prive.sh), plays audio for a few seconds and saves the whole screen
# as PNG.
#   xvfb_prive.sh capture_editeur.sh <orvane_hote> <Orvane.vst3> <sortie.png>
set -u
hote=$1
bundle=$2
sortie=$3
mkdir -p "$(dirname "$sortie")"
rm -f "$sortie" "$sortie.xwd"

# Without a window manager these atoms do not exist and JUCE's window dies
# with BadAtom: create them.
# (The server runs with -noreset, so they stay after xprop disconnects.)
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

exit $rc
