#!/bin/sh
# Opens the editor of the built bundle through the test host in a real window
# on the display (a private Xvfb screen of the window's size, see
# xvfb_prive.sh) while audio plays, and saves screenshots as PNG into a
# folder: editeur.png after 4 s, once the live view draws the playing audio in
# the reverb's blue (where the "Joue un son" hint stands while nothing plays), then a whole Auto run driven by clicks on the
# Auto button: auto_ecoute.png (listening), auto_applique.png (values and
# sentence applied), auto_remis.png (after the second click, values back).
# Each Auto screenshot waits, through the host, for the screen to show the
# state it pictures (the listening bar begun, the button's applied colour,
# then its resting one), however long the machine takes.
#   xvfb_prive.sh capture_editeur.sh <orvane_hote> <Orvane.vst3> <dossier>
set -u
hote=$1
bundle=$2
dossier=$3
mkdir -p "$dossier"
cd "$dossier" || exit 1
rm -f editeur.png auto_*.png ./*.xwd

# The Auto button is at (788, 14, 196, 32) in the window, which sits at (0, 0).
"$hote" editeur "$bundle" --secondes=5 \
  --evenements=4@bleu:700:215,4@bleu:800:215,4@bleu:900:215,4@editeur.xwd,4.5@clic:886:30,4.5@bleu:826:40,4.5@auto_ecoute.xwd,4.5@bleu:960:30,4.5@auto_applique.xwd,4.5@clic:886:30,4.5@autre:960:30,4.5@auto_remis.xwd
rc=$?

for f in editeur auto_ecoute auto_applique auto_remis; do
  if [ -s "$f.xwd" ]; then
    xwdtopnm "$f.xwd" 2>/dev/null | pnmtopng > "$f.png" 2>/dev/null
  fi
  # A black or empty screen compresses to a few kB; the window is far larger.
  [ -s "$f.png" ] && [ "$(wc -c < "$f.png")" -gt 50000 ] || { echo "capture manquante : $f" >&2; rc=1; }
done

# bleu <capture> <x> <y>: the pixel is of the accent blue (not the grey of
# the resting button, nor the dark texture, nor the light texts).
bleu() {
  # shellcheck disable=SC2046 # the pixel's three components, one argument each
  set -- $(xwdtopnm "$1.xwd" 2>/dev/null | pamcut -left "$2" -top "$3" -width 1 -height 1 | pnmtopnm -plain | tail -1)
  [ $# -eq 3 ] && [ $(($3 - $1)) -gt 60 ] && [ "$3" -gt 150 ]
}
verifier() { # <message> <condition...>
  message=$1
  shift
  "$@" || { echo "ECHEC : $message" >&2; rc=1; }
}
bleu editeur 960 30 && { echo "ECHEC : bouton Auto deja actif" >&2; rc=1; }
verifier "barre d'ecoute" bleu auto_ecoute 826 40
verifier "bouton ANNULER L'AUTO" bleu auto_applique 960 30
trouve=1
for x in 24 26 28 30 32 34 36 38; do bleu auto_applique "$x" 657 && trouve=0; done
verifier "etiquette AUTO de la ligne d'etat" test $trouve -eq 0
bleu auto_remis 960 30 && { echo "ECHEC : bouton Auto pas revenu au repos" >&2; rc=1; }

rm -f ./*.xwd
exit $rc
