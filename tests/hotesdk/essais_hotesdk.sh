#!/usr/bin/env bash
# The built bundle in orvane_hotesdk, the host written on the VST3 SDK's
# interfaces alone: what a host's own code decides.
#   bash essais_hotesdk.sh <case> <bundle> <host program> [its launcher's arguments...]
# Cases: tampons (buffers that differ from the negotiated layout), blocs
# (blocks beyond the prepared size), jouer (real time, process only now and
# then, the host's own change), etat (state through an IBStream), creation,
# editeur (the editor in a window of the host's own: run it on a display of
# its own, under tests/editor/xvfb_prive.sh).
# Every run must end with the host's "fin" line (printed once the module is
# unloaded): a crash fails the case even where its exit code does not.
set -uo pipefail
cas=${1:?case}
bundle=${2:?bundle}
shift 2
hote=("$@")
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
echecs=0

echec() { echo "ECHEC: $*"; echecs=$((echecs + 1)); }

# Runs the host; its output in $sortie.
lancer() {
  sortie=$("${hote[@]}" "$@" 2>&1)
  local code=$?
  if [ $code -ne 0 ] || ! grep -qx 'fin' <<<"$sortie"; then
    echec "$* (exit $code$(grep -qx 'fin' <<<"$sortie" || echo ', no end line'))"
    echo "$sortie" | tail -20
    return 1
  fi
  return 0
}

# A field of an output channel's report line, in the last run's output or
# another's: champ <channel> <name> [<output>].
champ() { sed -n "s/^sortie $1 .*$2=\([^ ]*\).*/\1/p" <<<"${3:-$sortie}"; }

# Checks common to every processing run: nothing failed, no sample written
# past a buffer, nothing allocated or freed inside process (where the host
# can count), every passed output channel written and finite.
saine() {
  grep -q ' echecs=0 debordements=0' <<<"$sortie" || echec "$1: failed calls or writes past a buffer: $(grep '^blocs=' <<<"$sortie")"
  if grep -q '^allocations=' <<<"$sortie"; then
    grep -q '^allocations=0 liberations=0 ' <<<"$sortie" || echec "$1: the audio thread allocates: $(grep '^allocations=' <<<"$sortie")"
  fi
  if grep -E '^sortie [0-9]+ ' <<<"$sortie" | grep -v ' nul$' | grep -vq 'nonfinis=0 intacts=0 '; then
    echec "$1: an output channel left unwritten or not finite"
    grep '^sortie' <<<"$sortie"
  fi
}

son() { awk -v c="$(champ "$2" crete)" 'BEGIN { exit !(c > 0.01) }' || echec "$1: channel $2 is silent"; }
silence() { [ "$(champ "$2" crete)" = 0.000000 ] || echec "$1: channel $2 is not silent"; }

case "$cas" in
tampons)
  # The negotiated layout, then the buffers passed; the checks. A buffer
  # that differs is never a silent track: the layout's channels are
  # processed as with matching buffers ("ref k": channel k is sample for
  # sample the matching run's); a mono bus's result is repeated on the host's
  # extra output channels, a stereo bus's extra ones are silent; an input
  # channel not passed takes the bus's first one passed.
  tableau=(
    "1 --entree=2 --sortie=2|ref 0;copie 1 0"
    "1 --entree=2 --sortie=2 --en-place|ref 0;copie 1 0"
    "1 --entree=2 --sortie=2 --nuls-entree=1|ref 0;copie 1 0"
    "1 --entree=2 --sortie=2 --nuls-entree=0|son 0;copie 1 0"
    "1 --entree=1 --sortie=2 --nuls-sortie=0|son 1"
    "1 --entree=0 --sortie=1|silence 0"
    "2 --entree=3 --sortie=3|ref 0;ref 1;silence 2"
    "2 --entree=3 --sortie=4 --en-place|ref 0;ref 1;silence 2;silence 3"
    "2 --entree=1 --sortie=2|son 0;son 1"
    "2 --nuls-entree=1|son 0;son 1"
    "2 --nuls-entree=0|son 0;son 1"
    "2 --entree=2 --sortie=1|ref 0"
    "2 --nuls-sortie=0|son 1"
    "2 --nuls-sortie=1 --en-place|ref 0"
    "2 --nuls-entree=0,1 --nuls-sortie=0,1|"
  )
  declare -A references
  for d in 1 2; do
    lancer traiter "$bundle" --disposition=$d --secondes=0.5 || continue
    saine "disposition $d"
    references[$d]=$sortie
  done
  for ligne in "${tableau[@]}"; do
    forme=${ligne%%|*}
    d=${forme%% *}
    options=${forme#* }
    # shellcheck disable=SC2086
    lancer traiter "$bundle" --disposition=$d $options --secondes=0.5 || continue
    nom="disposition $d, $options"
    saine "$nom"
    IFS=';' read -ra controles <<<"${ligne#*|}"
    for c in "${controles[@]}"; do
      read -r quoi k j <<<"$c"
      case "$quoi" in
        ref) [ "$(champ "$k" empreinte)" = "$(champ "$k" empreinte "${references[$d]}")" ] \
               || echec "$nom: channel $k differs from the matching buffers' run" ;;
        copie) [ "$(champ "$k" empreinte)" = "$(champ "$j" empreinte)" ] || echec "$nom: channel $k is not channel $j" ;;
        son) son "$nom" "$k" ;;
        silence) silence "$nom" "$k" ;;
      esac
    done
  done
  ;;
blocs)
  # Prepared for 64 samples, given blocks of up to 8192: the same samples as
  # blocks of 64 give, in mono and stereo, in place or not, with buffers
  # that differ from the layout too. A host that declares no maximum (0)
  # gets its blocks processed as well.
  for d in 1 2; do
    lancer traiter "$bundle" --disposition=$d --prepare=64 --bloc=64 --secondes=0.5 || continue
    reference=$sortie
    for options in "--blocs=8192" "--blocs=64,8192,100,1,4096" "--blocs=8192 --en-place" \
                   "--blocs=8192 --entree=2 --sortie=3" "--blocs=1000,8192 --prepare=0"; do
      # shellcheck disable=SC2086
      lancer traiter "$bundle" --disposition=$d --prepare=64 $options --secondes=0.5 || continue
      saine "disposition $d, $options"
      for k in $(seq 0 $((d - 1))); do
        [ "$(champ "$k" empreinte)" = "$(champ "$k" empreinte "$reference")" ] \
          || echec "disposition $d, $options: channel $k differs from blocks of 64"
      done
    done
  done
  ;;
jouer)
  # A host that calls process only every 300 ms, and sets Mix itself 0.5 s in.
  if lancer jouer "$bundle" --secondes=2 --intervalle-ms=300 --a=0.5:mix=40 type=Hall; then
    saine "process now and then"
    son "process now and then" 0
    grep -q '^vue [0-9]* hote=0.400000 controleur=0.400000 "Mix" "40"$' <<<"$sortie" \
      || echec "the host's own change of Mix is not the controller's: $(grep '"Mix"' <<<"$sortie")"
    grep -q '^vue [0-9]* hote=0.666667 controleur=0.666667 "Type" "Hall"$' <<<"$sortie" \
      || echec "the host's setting of Type is not the controller's: $(grep '"Type"' <<<"$sortie")"
    blocs=$(sed -n 's/^blocs=\([0-9]*\) .*/\1/p' <<<"$sortie")
    if [ "${blocs:-0}" -lt 3 ] || [ "${blocs:-0}" -gt 12 ]; then
      echec "$blocs blocks in 2 s at one every 300 ms"
    fi
  fi
  ;;
etat)
  if lancer sauver "$bundle" "$dossier/etat.bin" mix=40 type=Hall duree=3.5 largeur=#0.3; then
    lancer charger "$bundle" "$dossier/etat.bin" && {
      grep -q '^resultat=ok$' <<<"$sortie" || echec "the saved state is refused"
      for attendu in '"Mix" "40"' '"Type" "Hall"' '"Decay" "3.5"' '0.300000 "Width" "30"'; do
        grep -q "^parametre .*$attendu\$" <<<"$sortie" || echec "not restored: $attendu"
      done
    }
  fi
  ;;
creation)
  if lancer creation "$bundle" --fois=2; then
    [ "$(grep -c '^creation [01] composant_ms=' <<<"$sortie")" = 2 ] || echec "two instances, one after the other"
  fi
  ;;
editeur)
  # The editor in the host's own window, on a run loop that counts as the
  # VST3 SDK's editor host does (one entry per registration, one removed per
  # call): opened, left to paint, closed, the module unloaded; the loop must
  # then hold none of the module's registrations. The component-handler calls
  # made while an editor is open come on the host's thread, where the view
  # was attached.
  # shellcheck source=../commun/ports_libres.sh
  . "$(dirname "$0")/../commun/ports_libres.sh"
  VELMORA_PORT_ESSAI=$(ports_libres)
  export VELMORA_PORT_ESSAI
  # One editor; then two at once, closed one after the other: the one
  # still open registers again with the loop when the other comes and goes.
  for cas_editeur in "1|--secondes=2" "2|--vues=2 --secondes=1"; do
    vues=${cas_editeur%%|*}
    options=${cas_editeur#*|}
    # shellcheck disable=SC2086
    lancer editeur "$bundle" $options
    mapfile -t restes < <(sed -n 's/^reste //p' <<<"$sortie")
    for r in "${restes[@]}"; do
      echec "$options: left in the host's run loop once the module was unloaded: $r"
    done
    grep -qx 'fin' <<<"$sortie" || continue
    [ ${#restes[@]} -gt 0 ] || grep -qx 'boucle vide' <<<"$sortie" || echec "$options: the run loop is not reported empty"
    [ "$(grep -c '^editeur [0-9]* couleurs=' <<<"$sortie")" = "$vues" ] || echec "$options: not $vues editors shown"
    # An editor still open once another closed keeps its place in the loop,
    # or nothing serves it any more.
    while read -r _ i ouvertes entrees; do
      [ "${entrees#entrees=}" -gt 0 ] || echec "$options: once editor $i closed, the one still open ($ouvertes) holds nothing in the run loop"
    done < <(grep '^fermee [0-9]* ouvertes=[1-9][0-9]* entrees=' <<<"$sortie")
    while read -r _ i couleurs; do
      [ "${couleurs#couleurs=}" -ge 16 ] || echec "$options: editor $i did not paint its window ($couleurs)"
    done < <(grep '^editeur [0-9]* couleurs=' <<<"$sortie")
    appels=$(sed -n '/^journal [0-9.]* [^ ]* attached$/,/^journal [0-9.]* [^ ]* module decharge$/p' <<<"$sortie" \
      | grep -E '^journal [0-9.]* [^ ]* (beginEdit|performEdit|endEdit|restartComponent) ')
    echo "$options: component-handler calls from the editors' opening to the module's unloading: $(grep -c . <<<"$appels")"
    [ -n "$appels" ] && echo "$appels"
    if [ -n "$appels" ] && grep -vq '^journal [0-9.]* principal ' <<<"$appels"; then
      echec "$options: component-handler calls off the host's thread: $(grep -v '^journal [0-9.]* principal ' <<<"$appels")"
    fi
  done
  ;;
*) echo "unknown case $cas" >&2; exit 2 ;;
esac

if [ $echecs -ne 0 ]; then
  echo "$echecs failure(s)"
  exit 1
fi
echo "OK $cas"
