#!/usr/bin/env bash
# The leader's changes as a host that is not JUCE's sees them: the built
# bundle in orvane_hotesdk (its thread waits, its audio thread calls process
# only every 300 ms), chef_velmora as the leader.
#   gestes_chef.sh <orvane_hotesdk> <chef_velmora> <bundle> <folder>
# Each leader change must reach the component handler as beginEdit,
# performEdit with the value, endEdit, from the module's message thread
# (neither the host's thread nor the audio thread), never as an output change
# of process; the host's own change afterwards must reach the instance.
set -uo pipefail
hote=$1
chef=$2
bundle=$3
travail=$4
# shellcheck source=../commun/ports_libres.sh
. "$(dirname "$0")/../commun/ports_libres.sh"
rm -rf "$travail"
mkdir -p "$travail"
port=$(ports_libres)
mkfifo "$travail/chef.entree"
"$chef" --port="$port" < "$travail/chef.entree" > "$travail/chef.log" 2>&1 &
chef_pid=$!
exec 3> "$travail/chef.entree"
finir() { echo quitter >&3 2> /dev/null; exec 3>&-; sleep 0.3; kill "$chef_pid" 2> /dev/null; wait "$chef_pid" 2> /dev/null; }
trap finir EXIT

# The host sets Mix back to 25 % itself 12 s in, after the leader's 40 %.
DISPLAY=:-1 VELMORA_PORT_ESSAI=$port "$hote" jouer "$bundle" --secondes=16 --intervalle-ms=300 --a=12:mix=25 \
  > "$travail/hote.log" 2>&1 &
hote_pid=$!
# The instance joins the leader as soon as it exists, before the host has
# given its controller a component handler: the changes are sent once the
# handler has had its first call (the wrapper's restartComponent when
# processing is set up), or after 20 s.
fin=$((SECONDS + 60))
until grep -q '"membre": *1,' "$travail/chef.log"; do
  if [ $SECONDS -ge $fin ] || ! kill -0 $hote_pid 2> /dev/null; then
    echo "the instance never joined the leader"; cat "$travail/hote.log"; exit 1
  fi
  sleep 0.1
done
fin=$((SECONDS + 20))
until grep -q '^journal [0-9.]* [^ ]* restartComponent' "$travail/hote.log" || [ $SECONDS -ge $fin ]; do sleep 0.1; done
echo "regler 1 mix brut 40" >&3
echo "regler 1 type valeur 1" >&3
wait $hote_pid
statut=$?
sleep 0.5
echo "--- host:"; grep -v '^vue' "$travail/hote.log" | grep -v '^sortie [0-9] crete'
[ $statut -eq 0 ] || { echo "the host ended with status $statut"; exit 1; }

echec=0
# Every journal line about one parameter, as "<thread> <call> [<value>]".
appels() { awk -v t="\"$1\"" '$1 == "journal" && $NF == t { print $3, $4, ($6 ~ /^[0-9.]+$/ ? $6 : "") }' "$travail/hote.log"; }
for cas in "Mix 0.400000" "Type 1.000000"; do
  # shellcheck disable=SC2086 # the name and the value, one argument each
  set -- $cas
  suite=$(appels "$1" | grep -v '^principal hote' | awk '{ print $2, $3 }' | paste -sd';')
  fils=$(appels "$1" | grep -v '^principal hote' | awk '{ print $1 }' | sort -u | paste -sd' ')
  if [ "$suite" != "beginEdit ;performEdit $2;endEdit " ]; then
    echo "ECHEC $1: calls were \"$suite\" (expected one beginEdit, performEdit $2, endEdit)"; echec=1
  fi
  case " $fils " in *" principal "*|*" audio "*|"  ") echo "ECHEC $1: calls on \"$fils\""; echec=1 ;; esac
done
if grep -q '^journal [0-9.]* [^ ]* sortie' "$travail/hote.log"; then
  echo "ECHEC: the leader's changes came as output changes of process"; echec=1
fi
# The host's own change after the leader's, in the controller and in the instance.
grep -q '^vue 108124 hote=0.250000 controleur=0.250000 ' "$travail/hote.log" \
  || { echo "ECHEC: the controller lost the host's own Mix: $(grep '^vue 108124 ' "$travail/hote.log")"; echec=1; }
derniere=$(grep '"membre": *1,' "$travail/chef.log" | tail -1 | grep -o '"id": *"mix"[^}]*')
echo "$derniere" | grep -q '"texte": *"25 %"' \
  || { echo "ECHEC: the instance lost the host's own Mix: $derniere"; echec=1; }
exit $echec
