#!/usr/bin/env bash
# Host-side checks of the built bundle, run through orvane_hote as a DAW would.
#   essais_hote.sh <orvane_hote> <Orvane.vst3> <case>
set -euo pipefail
hote=$1
bundle=$2
cas=$3
# No window is opened. Without DISPLAY JUCE opens ":0", whatever server runs
# there (another test's private Xvfb may come and go under a parallel ctest):
# point it at a display that cannot exist.
export DISPLAY=:-1

# Each instance joins the instance network. Keep it off the default ports,
# where a leader may be running on this machine (its "regler" would change
# the values checked here).
# shellcheck source=../commun/ports_libres.sh
. "$(dirname "$0")/../commun/ports_libres.sh"
VELMORA_PORT_ESSAI=$(ports_libres)
export VELMORA_PORT_ESSAI
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

echoue() { echo "ECHEC: $*" >&2; exit 1; }

# attendre <output> <line>...: each line must appear exactly in the output.
attendre() {
  local sortie=$1; shift
  for ligne in "$@"; do
    grep -qxF -- "$ligne" <<<"$sortie" || { echo "$sortie" >&2; echoue "ligne absente: $ligne"; }
  done
}

# The eleven values as the host shows them (name and current text).
valeurs() { grep -E '^parametre ([0-9]|10) ' | sed -E 's/ defaut="[^"]*"//; s/ label=.*//'; }

# bloc_etat <xml> [length]: a state block as the processor's XML wrapper writes it.
bloc_etat() {
  local xml=$1 n=${2:-${#1}}
  n=$(( n & 0xffffffff ))
  printf 'VC2!'
  printf '%b' "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $(((n >> 8) & 255)))\\x$(printf %02x $(((n >> 16) & 255)))\\x$(printf %02x $(((n >> 24) & 255)))"
  printf '%s\0' "$xml"
}

xml_etat() { # <root> <decay value>
  printf '<?xml version="1.0" encoding="UTF-8"?> <%s><PARAM id="type" value="0.0"/><PARAM id="duree" value="%s"/><PARAM id="mix" value="60.0"/></%s>' "$1" "$2" "$1"
}

case $cas in
identite)
  s=$("$hote" infos "$bundle")
  attendre "$s" \
    'usine vendeur="Velmora" url="https://velmora.example" courriel="" drapeaux=16' \
    'plugin nom="Orvane" fabricant="Velmora" version="1.0.0" categorie="Fx|Reverb" format="VST3" instrument=non' \
    'bus entree 0 "Entree" defaut="Stereo" actif=oui' \
    'bus sortie 0 "Sortie" defaut="Stereo" actif=oui' \
    'midi entree=non sortie=non' \
    'editeur oui'
  grep -qE '^classe 0 categorie="Audio Module Class" nom="Orvane" id=0xABCDEF01 0x9182FAEB 0x56656C6D 0x4F727661 \(Velm Orva\) drapeaux=0 cardinalite=2147483647 sous-categories="Fx\|Reverb" version="1.0.0"' <<<"$s" || echoue "classe 0"
  grep -qE '^classe 1 categorie="Component Controller Class" nom="Orvane" id=0xABCDEF01 0x1234ABCD 0x56656C6D 0x4F727661 \(Velm Orva\) drapeaux=0 cardinalite=2147483647 sous-categories="Fx\|Reverb" version="1.0.0"' <<<"$s" || echoue "classe 1"
  [ "$(grep -c '^classe ' <<<"$s")" = 2 ] || echoue "deux classes attendues"
  # One program list holding one program, which has a name.
  attendre "$s" 'programmes listes=1' 'programme 0 0 "Par défaut"'
  grep -qE '^liste 0 id=[0-9-]+ nom="[^"]+" programmes=1$' <<<"$s" || echoue "liste de programmes"
  [ "$(grep -c '^liste ' <<<"$s")" = 1 ] && [ "$(grep -c '^programme ' <<<"$s")" = 1 ] || echoue "un seul programme attendu"
  ;;
parametres)
  s=$("$hote" infos "$bundle")
  # Eleven of the plug-in's own, then the bypass that JUCE's client adds.
  attendre "$s" \
    'parametres 12' \
    'parametre 0 "Type" defaut="Plate" texte="Plate" label="" pas=4' \
    'parametre 1 "Decay" defaut="1.8" texte="1.8" label="s" pas=2147483647' \
    'parametre 2 "Pre-Delay" defaut="20" texte="20" label="ms" pas=2147483647' \
    'parametre 3 "Pre-Delay Sync" defaut="Off" texte="Off" label="" pas=6' \
    'parametre 4 "Size" defaut="50" texte="50" label="%" pas=2147483647' \
    'parametre 5 "High Cut" defaut="9000" texte="9000" label="Hz" pas=2147483647' \
    'parametre 6 "Low Cut" defaut="200" texte="200" label="Hz" pas=2147483647' \
    'parametre 7 "Width" defaut="100" texte="100" label="%" pas=2147483647' \
    'parametre 8 "Ducking" defaut="0" texte="0" label="%" pas=2147483647' \
    'parametre 9 "Mix" defaut="25" texte="25" label="%" pas=2147483647' \
    'parametre 10 "100% Wet" defaut="Off" texte="Off" label="" pas=2' \
    'parametre 11 "Bypass" defaut="Off" texte="Off" label="" pas=2'
  s=$("$hote" infos "$bundle" type=Hall duree=0.99 predelai=150.5 synchro=1/16 toutwet=On)
  attendre "$s" \
    'parametre 0 "Type" defaut="Plate" texte="Hall" label="" pas=4' \
    'parametre 1 "Decay" defaut="1.8" texte="0.99" label="s" pas=2147483647' \
    'parametre 2 "Pre-Delay" defaut="20" texte="150" label="ms" pas=2147483647' \
    'parametre 3 "Pre-Delay Sync" defaut="Off" texte="1/16" label="" pas=6' \
    'parametre 10 "100% Wet" defaut="Off" texte="On" label="" pas=2'
  # A text the parameter does not know is refused, not taken as its minimum.
  for r in type=Hal synchro=1/12 toutwet=Oui duree=lent mix=; do
    rc=0
    "$hote" infos "$bundle" "$r" >/dev/null 2>"$dossier/erreur" || rc=$?
    [ $rc = 1 ] && grep -q "valeur inconnue" "$dossier/erreur" || echoue "reglage $r: code $rc"
  done
  ;;
dispositions)
  s=$("$hote" infos "$bundle")
  attendre "$s" 'disposition mono>mono acceptee' 'disposition stereo>stereo acceptee' \
    'disposition mono>stereo refusee' 'latence 0' 'queue 2.1800'
  s=$("$hote" infos "$bundle" type=Hall duree=10 predelai=200)
  q=$(sed -n 's/^queue //p' <<<"$s")
  awk -v q="$q" 'BEGIN { exit !(q > 2.18 && q <= 30) }' || echoue "queue hors bornes: $q"
  ;;
rendu)
  for canaux in 1 2; do
    "$hote" impulsion "$dossier/imp$canaux.wav" --canaux=$canaux
    s=$("$hote" rendre "$bundle" "$dossier/imp$canaux.wav" "$dossier/sortie$canaux.wav" type=Hall duree=3.5)
    attendre "$s" 'queue 5.4800'
    # 0.25 s of input plus 5.48 s of tail at 44.1 kHz.
    n=$(sed -n 's/^echantillons entree=11026 sortie=//p' <<<"$s")
    [ "${n:-0}" -ge $((11026 + 241668)) ] && [ "$n" -le $((11026 + 241669)) ] || echoue "longueur rendue: $n"
    qdb=$(sed -n 's/.*queue_db=//p' <<<"$s")
    awk -v q="$qdb" 'BEGIN { exit !(q > -100) }' || echoue "pas de queue de reverbe ($canaux canaux): $qdb dB"
    [ -s "$dossier/sortie$canaux.wav" ] || echoue "aucun fichier rendu"
  done
  # An input that is missing or not a WAV file is an error, not a crash.
  echo "pas un fichier WAV" >"$dossier/texte.wav"
  for f in absent.wav texte.wav; do
    rc=0
    "$hote" rendre "$bundle" "$dossier/$f" "$dossier/sortie.wav" 2>"$dossier/erreur" || rc=$?
    [ $rc = 1 ] && grep -q "illisible" "$dossier/erreur" || echoue "entree $f: code $rc"
  done
  # So is a generated file at a sample rate that gives no sane length.
  for f in -44100 0; do
    rc=0
    "$hote" impulsion "$dossier/imp.wav" --frequence=$f 2>"$dossier/erreur" || rc=$?
    [ $rc = 1 ] && grep -q "hors bornes" "$dossier/erreur" || echoue "frequence $f: code $rc"
  done
  ;;
etat)
  # Saved, then restored into a fresh instance: the same eleven values.
  s=$("$hote" sauver "$bundle" "$dossier/etat" type=Vocal duree=4.2 predelai=33.3 synchro=1/32 taille=70 \
      aigus=12000 graves=80 largeur=40 ducking=25 mix=55 toutwet=On)
  attendu=$(valeurs <<<"$s")
  grep -qF 'texte="Vocal"' <<<"$attendu" || echoue "reglages non appliques"
  obtenu=$("$hote" charger "$bundle" "$dossier/etat" | valeurs)
  [ "$obtenu" = "$attendu" ] || { diff <(echo "$attendu") <(echo "$obtenu") >&2; echoue "etat restaure different"; }

  # Blocks to ignore: the instance keeps Hall and 3.5 s.
  bloc_etat "$(xml_etat ORVANE 4.0)" >"$dossier/complet"
  head -c 8 "$dossier/complet" >"$dossier/court"
  bloc_etat "$(xml_etat ORVANE 4.0)" | sed 's/^VC2!/VC3!/' >"$dossier/magie"
  bloc_etat "$(xml_etat ORVANE 4.0)" 0 >"$dossier/zero"
  bloc_etat "$(xml_etat ORVANE 4.0)" -1 >"$dossier/negatif"
  bloc_etat "ceci n'est pas du XML" >"$dossier/texte"
  bloc_etat "$(xml_etat AUTRE 4.0)" >"$dossier/racine"
  : >"$dossier/vide"
  # Only the wrapper's own section, its size field far outside the block.
  printf '\0\0\0\0\0\0\0\0\x08\0\0\xf0\xff\xff\xff\xffJUCEPrivateData' >"$dossier/section"
  [ "$(stat -c %s "$dossier/section")" = 31 ] || echoue "bloc de section mal ecrit"
  # A self-referencing entity (the parser would expand it until the stack
  # overflows), and nesting deeper than a host thread's stack allows.
  bloc_etat '<?xml version="1.0" encoding="UTF-8"?> <!DOCTYPE ORVANE [<!ENTITY a "x&a;">]><ORVANE><PARAM id="mix" value="&a;"/></ORVANE>' >"$dossier/entite"
  profond=$(printf '<x>%.0s' $(seq 990))$(printf '</x>%.0s' $(seq 990))
  bloc_etat "$(xml_etat ORVANE 4.0 | sed "s|</ORVANE>|$profond</ORVANE>|")" >"$dossier/profond"
  for f in court magie zero negatif texte racine vide entite profond section; do
    s=$("$hote" charger "$bundle" "$dossier/$f" type=Hall duree=3.5)
    attendre "$s" 'parametre 0 "Type" defaut="Plate" texte="Hall" label="" pas=4' \
      'parametre 1 "Decay" defaut="1.8" texte="3.5" label="s" pas=2147483647' \
      'parametre 9 "Mix" defaut="25" texte="25" label="%" pas=2147483647'
  done

  # A lower-case root is accepted.
  bloc_etat "$(xml_etat orvane 4.0)" >"$dossier/minuscules"
  s=$("$hote" charger "$bundle" "$dossier/minuscules" type=Hall duree=3.5)
  attendre "$s" 'parametre 0 "Type" defaut="Plate" texte="Room" label="" pas=4' \
    'parametre 1 "Decay" defaut="1.8" texte="4.0" label="s" pas=2147483647' \
    'parametre 9 "Mix" defaut="25" texte="60" label="%" pas=2147483647'

  # A value that is not a finite number leaves its parameter; the rest applies.
  for v in nan inf abc; do
    bloc_etat "$(xml_etat ORVANE $v)" >"$dossier/$v"
    s=$("$hote" charger "$bundle" "$dossier/$v" type=Hall duree=3.5)
    attendre "$s" 'parametre 0 "Type" defaut="Plate" texte="Room" label="" pas=4' \
      'parametre 1 "Decay" defaut="1.8" texte="3.5" label="s" pas=2147483647' \
      'parametre 9 "Mix" defaut="25" texte="60" label="%" pas=2147483647'
  done
  ;;
alterations)
  # A saved state with every byte changed (four values each) and cut at
  # every length, loaded one after another into one instance that has other
  # values. The host survives them all ("fin"), no value leaves its range,
  # and values other than the saved or the earlier ones come only from a
  # change inside the processor's XML text or the wrapper's section (which
  # holds the bypass).
  "$hote" sauver "$bundle" "$dossier/etat" type=Vocal duree=4.2 predelai=33.3 mix=55 >/dev/null
  s=$("$hote" alterer "$bundle" "$dossier/etat" type=Hall duree=3.5)
  grep -qx fin <<<"$s" || { tail -5 <<<"$s" >&2; echoue "l'hote n'a pas survecu aux etats alteres"; }
  grep -qE '^chargements [0-9]+ restaures [1-9][0-9]* inchanges [1-9][0-9]* autres [0-9]+ invalides 0$' <<<"$s" \
    || { grep -E '^(chargements|invalide) ' <<<"$s" >&2; echoue "resultats des chargements"; }
  taille=$(stat -c %s "$dossier/etat")
  texte=$(od -An -tu4 -j4 -N4 "$dossier/etat" | tr -d ' ')
  # The XML text, then its terminator, eight zero bytes, the section, its size and its magic.
  awk -v texte_fin=$((8 + texte - 1)) -v section=$((8 + texte + 8)) -v section_fin=$((taille - 23)) '
    $1 == "autre" && ($2 != "octet" || !(($3 >= 8 && $3 < texte_fin) || ($3 >= section && $3 < section_fin)))  { print; faux = 1 }
    END { exit faux }' <<<"$s" >&2 || echoue "valeurs changees par un octet hors du texte et de la section"
  grep -E '^chargements ' <<<"$s"
  ;;
*)
  echoue "cas inconnu: $cas"
  ;;
esac
echo "ok: $cas"
