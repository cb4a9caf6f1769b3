#!/usr/bin/env bash
# The Windows module in the Windows test host under Wine against the Linux
# module in the Linux test host, built from the same tree:
#   comparaisons.sh <case> <Windows host launcher> <Windows Orvane.vst3> <Linux build folder>
#   rendu   the same input and settings give the same output samples, bit for
#           bit (32-bit float files), each type, mono and stereo
#   etat    a state saved by either module restores in the other with every
#           parameter equal
#   reseau  the Windows module joins the Linux chef_velmora on 127.0.0.1:
#           "bonjour" arrives, "mesures" flow while audio plays, a "regler"
#           from the leader changes the parameter
# Exits 77 (skipped) when the Linux build is not there.
set -uo pipefail
cas=$1
hote_w=$2
bundle_w=$3
linux=$4
hote_l="$linux/tools/orvane_hote_artefacts/Release/orvane_hote"
bundle_l="$linux/Orvane_artefacts/Release/VST3/Orvane.vst3"
chef_l="$linux/tools/chef_velmora"
for f in "$hote_l" "$bundle_l" "$chef_l"; do
  [ -e "$f" ] || { echo "construction Linux absente : $f"; exit 77; }
done

# Headless for both hosts (the Windows one gets Wine's null driver), and off
# the default ports.
export DISPLAY=:-1
# shellcheck source=../commun/ports_libres.sh
. "$(dirname "$0")/../commun/ports_libres.sh"
base=$(ports_libres)
export VELMORA_PORT_ESSAI=$base
dossier=$(mktemp -d)
pids=()
# Each background program runs in a process group of its own, ended whole:
# Wine runs the Windows host in a process of its own under the launcher.
trap 'for p in "${pids[@]}"; do kill -- "-$p" 2>/dev/null; done; wait; rm -rf "$dossier"' EXIT
cd "$dossier" || exit 1
rc=0
echoue() { echo "ECHEC : $*" >&2; rc=1; }

case $cas in
rendu)
  "$hote_l" demo phrase.wav >/dev/null || exit 1
  "$hote_l" impulsion mono.wav --canaux=1 >/dev/null || exit 1
  "$hote_l" impulsion stereo.wav --canaux=2 >/dev/null || exit 1
  for type in Room Plate Hall Vocal; do
    for entree in phrase mono stereo; do
      reglages=("type=$type" mix=35)
      [ $entree = stereo ] && reglages=("type=$type" duree=3.5 synchro=1/16 toutwet=On --tempo=120)
      "$hote_l" rendre "$bundle_l" $entree.wav l.wav "${reglages[@]}" --flottant >/dev/null || echoue "rendu Linux $type $entree"
      "$hote_w" rendre "$bundle_w" $entree.wav w.wav "${reglages[@]}" --flottant >/dev/null || echoue "rendu Windows $type $entree"
      if cmp -s l.wav w.wav; then
        echo "identiques : $type $entree ($(wc -c < l.wav) octets)"
      else
        echoue "sorties differentes : $type $entree ($(cmp l.wav w.wav | head -1))"
      fi
    done
  done
  ;;
etat)
  valeurs() { grep -E '^parametre '; }
  reglages=(type=Plate duree=2.5 mix=40 toutwet=On synchro=1/16)
  "$hote_l" sauver "$bundle_l" de_linux.bin "${reglages[@]}" | valeurs > sauve_l.txt || echoue "sauver Linux"
  "$hote_w" sauver "$bundle_w" de_windows.bin "${reglages[@]}" | valeurs > sauve_w.txt || echoue "sauver Windows"
  "$hote_w" charger "$bundle_w" de_linux.bin | valeurs > l_dans_w.txt || echoue "charger Windows"
  "$hote_l" charger "$bundle_l" de_windows.bin | valeurs > w_dans_l.txt || echoue "charger Linux"
  grep -q 'texte="Plate"' sauve_l.txt || echoue "reglages non appliques : $(cat sauve_l.txt)"
  diff sauve_l.txt sauve_w.txt || echoue "parametres des deux modules"
  diff sauve_l.txt l_dans_w.txt || echoue "etat Linux restaure par le module Windows"
  diff sauve_w.txt w_dans_l.txt || echoue "etat Windows restaure par le module Linux"
  [ $rc -eq 0 ] && echo "$(wc -l < sauve_l.txt) parametres egaux dans les deux sens"
  ;;
reseau)
  mkfifo commandes
  setsid "$chef_l" --port="$base" < commandes > chef.txt 2> chef_erreurs.txt &
  pids+=($!)
  exec 3> commandes
  # It plays far longer than the checks need on a loaded machine, where Wine
  # alone can take a minute to start it; it is ended when they are done.
  setsid "$hote_w" jouer "$bundle_w" 400 --piste=Voix > hote.txt 2>&1 &
  pids+=($!)
  # attendre <seconds> <extended regex>: a line of the leader's output matches.
  attendre() {
    local fin=$((SECONDS + $1))
    while [ $SECONDS -lt $fin ]; do
      grep -qE -- "$2" chef.txt && return 0
      sleep 0.2
    done
    return 1
  }
  attendre 240 '"plugin": "Orvane".*"piste": "Voix"' || echoue "pas de bonjour du module Windows : $(cat chef.txt chef_erreurs.txt hote.txt)"
  # The member's number, from its record (a member that reconnects gets a new one).
  n=$(grep -E '"plugin": "Orvane".*"piste": "Voix"' chef.txt | tail -1 | sed -E 's/^\{"membre": ([0-9]+),.*/\1/')
  attendre 60 "^\\{\"membre\": $n, .*\"dernier\": \\{\"type\": \"mesures\"" || echoue "pas de mesures : $(tail -n 3 chef.txt) $(cat hote.txt)"
  echo "regler $n mix brut 60" >&3
  attendre 60 "^\\{\"membre\": $n, .*\"id\": \"mix\"[^}]*\"texte\": \"60 %\"" || echoue "regler sans effet : $(tail -n 2 chef.txt chef_erreurs.txt hote.txt)"
  [ $rc -eq 0 ] && echo "bonjour, mesures et regler : $(grep -c . chef.txt) fiches recues"
  echo quitter >&3
  exec 3>&-
  ;;
*) echo "cas inconnu : $cas" >&2; exit 2 ;;
esac
exit $rc
