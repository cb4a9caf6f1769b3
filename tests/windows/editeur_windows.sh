#!/usr/bin/env bash
# The editor of the Windows module in a real window under Wine (on the private
# Xvfb screen of xvfb_prive.sh) while audio plays, with one screenshot taken
# through the Windows host once the live view shows the reverb:
#   xvfb_prive.sh editeur_windows.sh <Windows host launcher> <Orvane.vst3> <dossier>
# leaves <dossier>/windows_editeur.png.
set -uo pipefail
hote=$1
bundle=$2
dossier=$3
mkdir -p "$dossier"
cd "$dossier" || exit 1
rm -f windows_editeur.png
# The screenshot waits, through the host, for the live view to show the
# reverb's blue where it stands on Linux with the same audio (and where the
# "Joue un son" hint would be while nothing was drawn), however long that takes.
"$hote" editeur "$bundle" --secondes=6 \
  --evenements=5@bleu:700:215,5@bleu:800:215,5@bleu:900:215,5@windows_editeur.png
rc=$?
# A black or empty screen compresses to a few kB; the window is far larger.
if ! [ -s windows_editeur.png ] || [ "$(wc -c < windows_editeur.png)" -le 50000 ]; then
  echo "capture manquante ou vide : $dossier/windows_editeur.png" >&2
  rc=1
fi
exit $rc
