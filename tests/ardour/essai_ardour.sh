#!/usr/bin/env bash
# The built bundle in Debian's Ardour 7 headless (ardour7-lua, Dummy backend),
# with a private HOME and XDG folders: nothing of the user's Ardour set-up is
# read or written.
#
#   essai_ardour.sh session <bundle> <chef_velmora> <sonde.so> <folder>
#       scans the bundle, runs the two session scripts (one Ardour process
#       each: a new session, then its reload) with chef_velmora as the leader,
#       and writes one verdict per check to <folder>/resultats ("OK name
#       detail" or "ECHEC name detail"; "ABSENT" when Ardour is not installed).
#   essai_ardour.sh verdict <folder> <name>
#       the exit status of one check: 0 passed, 1 failed, 77 Ardour missing.
set -uo pipefail

if [ "${1:-}" = verdict ]; then
  resultats="$2/resultats"
  [ -f "$resultats" ] || { echo "no results in $2: the session run did not happen" >&2; exit 1; }
  if grep -q '^ABSENT' "$resultats"; then cat "$resultats"; exit 77; fi
  ligne=$(grep "^[A-Z]* $3 " "$resultats" || true)
  [ -n "$ligne" ] || { echo "no verdict for $3:"; cat "$resultats"; exit 1; }
  echo "$ligne"
  case "$ligne" in OK*) exit 0 ;; *) echo "--- what Ardour printed:"; cat "$2/creer.log" "$2/recharger.log" 2>/dev/null | grep -v '^PARAMETRE'; exit 1 ;; esac
fi

[ "${1:-}" = session ] || { echo "usage: $0 session <bundle> <chef_velmora> <sonde.so> <folder> | verdict <folder> <name>" >&2; exit 2; }
bundle=$2
chef=$3
sonde=$4
travail=$5
scripts=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../commun/ports_libres.sh
. "$scripts/../commun/ports_libres.sh"

rm -rf "$travail"
mkdir -p "$travail"
resultats="$travail/resultats"
: > "$resultats"
verdict() { echo "$1 $2 ${*:3}" >> "$resultats"; echo "$1 $2 ${*:3}"; }

if ! command -v ardour7-lua > /dev/null || [ ! -x /usr/lib/ardour7/ardour-vst3-scanner ]; then
  echo "ABSENT ardour7-lua (apt-get install --no-install-recommends ardour)" > "$resultats"
  exit 0
fi

maison="$travail/maison"
mkdir -p "$maison/.vst3" "$maison/.config/ardour7" "$maison/.cache" "$maison/.local/share"
# The Dummy backend is hidden unless asked for; an empty .a7 skips the first-run wizard.
cat > "$maison/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF
: > "$maison/.config/ardour7/.a7"
export HOME="$maison" XDG_CONFIG_HOME="$maison/.config" XDG_CACHE_HOME="$maison/.cache" XDG_DATA_HOME="$maison/.local/share"
# No window opens; JUCE would otherwise fall back to ":0", whatever runs there.
export DISPLAY=:-1
# ardour7-lua sets its own library path: with Ardour's folder on it already, it crashes at start.
unset LD_LIBRARY_PATH

# Ardour's cache counts as stale unless newer than the module, to the second.
cp -a "$bundle" "$maison/.vst3/Orvane.vst3"
sleep 1.1
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$maison/.vst3/Orvane.vst3" \
  > "$travail/balayage.log" 2>&1
statut=$?
if [ $statut -eq 0 ] && ls "$maison/.cache/ardour7/vst/"*.v3i > /dev/null 2>&1 \
   && grep -q 'Orvane' "$maison/.cache/ardour7/vst/"*.v3i; then
  verdict OK balayage "the scanner indexed the bundle"
else
  verdict ECHEC balayage "scanner status $statut; see $travail/balayage.log"
fi

# The leader, on ports nobody else uses; its commands come through a FIFO.
port=$(ports_libres)
signaux="$travail/signaux"
mkdir -p "$signaux"
mkfifo "$travail/chef.entree"
"$chef" --port="$port" < "$travail/chef.entree" > "$travail/chef.log" 2> "$travail/chef.erreurs" &
chef_pid=$!
exec 3> "$travail/chef.entree"
lua_pid=""
finir() {
  [ -n "$lua_pid" ] && kill "$lua_pid" 2> /dev/null
  echo quitter >&3 2> /dev/null
  exec 3>&-
  sleep 0.5
  kill "$chef_pid" 2> /dev/null
  wait "$chef_pid" 2> /dev/null
}
trap finir EXIT

export ORVANE_ARDOUR_SCRIPTS="$scripts" ORVANE_SESSION="$travail/session" ORVANE_SIGNAUX="$signaux"
export ORVANE_SONDE_SESSION="$travail/sonde.log"
: > "$ORVANE_SONDE_SESSION"
VELMORA_PORT_ESSAI=$port LD_PRELOAD="$sonde" timeout 240 ardour7-lua "$scripts/creer.lua" > "$travail/creer.log" 2>&1 &
lua_pid=$!

attendre() { # <seconds> <command...>: true once the command succeeds
  local fin=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -ge $fin ] && return 1; kill -0 "$lua_pid" 2> /dev/null || return 1; sleep 0.1; done
}
# The members' numbers (one per instance), from the leader's records.
membres() { grep -o '"membre": *[0-9]*' "$travail/chef.log" | grep -o '[0-9]*$' | sort -u; }
deux_membres() { [ "$(membres | wc -l)" -ge 2 ]; }

envoye=non
if attendre 120 test -f "$signaux/pret" && attendre 30 deux_membres; then
  for n in $(membres); do echo "regler $n mix brut 40" >&3; done
  touch "$signaux/envoye"
  envoye=oui
fi

# The host's own later change: the mono track's Mix back at 25 % while the
# leader's 40 % may still be on its way. What the instance holds is what it
# reports to the leader (its "parametres", every 250 ms).
mono=$(grep '"piste": *"Mono' "$travail/chef.log" | tail -1 | grep -o '"membre": *[0-9]*' | grep -o '[0-9]*$')
retour=inconnu
if attendre 60 test -f "$signaux/remis"; then
  sleep 3
  if [ -n "$mono" ]; then
    derniere=$(grep "\"membre\": *$mono," "$travail/chef.log" | tail -1)
    if echo "$derniere" | grep -q '"id": *"mix"[^}]*"texte": *"25 %"'; then retour=oui; else retour=non; fi
  fi
fi
touch "$signaux/fin"
wait "$lua_pid"
statut=$?
lua_pid=""

VELMORA_PORT_ESSAI=$port timeout 120 ardour7-lua "$scripts/recharger.lua" > "$travail/recharger.log" 2>&1
statut_recharge=$?

# Verdicts --------------------------------------------------------------------
c="$travail/creer.log"
r="$travail/recharger.log"
[ $statut -eq 0 ] || verdict ECHEC session "the first Ardour process ended with status $statut"
[ $statut_recharge -eq 0 ] || verdict ECHEC session "the reload ended with status $statut_recharge"
[ $statut -eq 0 ] && [ $statut_recharge -eq 0 ] && verdict OK session "both Ardour processes ended normally"

# A track sounds when every output channel's peak is above -60 dB, in both processes.
sonne() { # <track>
  local pics
  pics=$(grep -h "^PIC $1 " "$c" "$r" | awk '{print $4}')
  # A line from each process at least.
  grep -q "^PIC $1 " "$c" && grep -q "^PIC $1 " "$r" || return 1
  for p in $pics; do
    case "$p" in -inf|inf|nan|-nan) return 1 ;; esac
    awk -v p="$p" 'BEGIN { exit !(p > -60) }' || return 1
  done
}
for piste in Stereo Mono; do
  flux=$(grep "^FLUX $piste " "$c" | head -1 | cut -d' ' -f3-)
  pics=$(grep -h "^PIC $piste " "$c" "$r" | awk '{print $4}' | paste -sd' ')
  nom=$(echo "$piste" | tr '[:upper:]' '[:lower:]')
  if sonne "$piste"; then verdict OK "$nom" "in/out/io: $flux; peaks dB: $pics"
  else verdict ECHEC "$nom" "in/out/io: $flux; peaks dB: $pics"; fi
done

# The reload brings back Ardour's settings and the leader's value, the same
# in Ardour's control as in the plug-in.
etat=oui
details=""
for piste in Stereo Mono; do
  attendu_mix=$(grep "^MIX $piste " "$c" | awk '{print $4}') # what the plug-in held when saved
  while read -r _ p nom controle interne; do
    details="$details $p/$nom=$controle/$interne"
    case "$nom" in
      Mix) attendu=$attendu_mix ;;
      *) attendu=$(grep "^VALEUR $piste $nom " "$c" | awk '{print $4}') ;;
    esac
    awk -v a="$attendu" -v b="$controle" -v i="$interne" 'BEGIN { d = a - b; e = b - i; exit !(a != "" && d * d < 1e-6 && e * e < 1e-6) }' || etat=non
  done < <(grep "^RECHARGE $piste " "$r")
  [ "$(grep -c "^RECHARGE $piste " "$r")" -eq 3 ] || etat=non
done
if [ $etat = oui ]; then verdict OK etat "control/plug-in values after reload:$details"
else verdict ECHEC etat "control/plug-in values after reload:$details (expected: VALEUR and MIX lines of creer.log)"; fi

# The leader's change: in Ardour's control within 1 s, on both tracks.
if [ $envoye = non ]; then
  verdict ECHEC chef_controle "the leader never had two members to send to (records: $(membres | paste -sd' '))"
else
  lent=""
  for piste in Stereo Mono; do
    delai=$(grep "^CHANGE $piste " "$c" | awk '{print $3}')
    if [ -z "$delai" ] || [ "$delai" -gt 1000 ]; then lent="$lent $piste:${delai:-never}"; fi
  done
  vus=$(grep -h '^CHANGE\|^INCHANGE' "$c" | paste -sd';')
  if [ -z "$lent" ]; then verdict OK chef_controle "$vus"; else verdict ECHEC chef_controle "too slow or never:$lent ($vus)"; fi
fi

# ...and the session asks to be saved: Ardour marked it modified after the save.
enregistre=$(grep '^ENREGISTRE ' "$c" | awk '{print $2}')
seconde=$(grep '^AVANT_SECONDE ' "$c" | awk '{print $2}')
if [ -n "$enregistre" ] && [ -n "$seconde" ]; then
  marques=$(awk -v a="$enregistre" -v b="$seconde" '$2 > a && $2 < b' "$ORVANE_SONDE_SESSION" | wc -l)
  if [ "$marques" -gt 0 ]; then verdict OK chef_modifie "$marques marks of the session as modified after its save"
  else verdict ECHEC chef_modifie "the session was never marked modified between its save and the leader's change"; fi
else
  verdict ECHEC chef_modifie "the first Ardour process did not get that far"
fi

case $retour in
  oui) verdict OK chef_retour "the host's own change after the leader's reached the instance (Mix 25 %)" ;;
  non) verdict ECHEC chef_retour "the instance kept the leader's Mix after the host set it back: $(grep "\"membre\": *$mono," "$travail/chef.log" | tail -1 | grep -o '"id": *"mix"[^}]*')" ;;
  *) verdict ECHEC chef_retour "no mono member or the script did not get that far" ;;
esac
exit 0
