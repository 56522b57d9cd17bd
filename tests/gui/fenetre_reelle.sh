#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pupitre in a real X server: type a sentence into the window as it opens,
# press Ctrl+Return and check the three files "Dire" leaves; then click
# "Lecture" where it stands, wait for "rendu1.wav", click "ON OFF", expect exit
# status 0 and a complete sound.
# Usage: fenetre_reelle.sh PUPITRE VOXCAT [IMAGE.png [WORKING_DIR]]
#   IMAGE.png    also save a picture of the window while the sentence plays
#                (into the PulseAudio null sink of its own the test always starts)
#   WORKING_DIR  a directory made by scripts/layout.sh, used instead of a
#                fresh one laid out with the default voice
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PUPITRE VOXCAT [IMAGE.png [WORKING_DIR]]" >&2; exit 2; }
pupitre=$(realpath "$1")
voxcat=$(realpath "$2")
image=${3:+$(realpath -m "$3")}
racine=$(cd "$(dirname "$0")/../.." && pwd)
# ASCII only: xdotool types other characters by remapping a key for a moment,
# which races with the window reading the keyboard map.
phrase="Le chat dort sur le canape, il fait beau."

if [ -z "${DANS_XVFB:-}" ]; then
  for outil in xvfb-run xdotool pulseaudio; do
    command -v "$outil" >/dev/null || { echo "$0: $outil is missing (scripts/deps.sh test)" >&2; exit 1; }
  done
  DANS_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

temporaires=()
serveur=""
nettoyer() {
  [ -z "$serveur" ] || kill "$serveur" 2>/dev/null || true
  rm -rf "${temporaires[@]}"
}
trap nettoyer EXIT
if [ -n "${4:-}" ]; then
  dossier=$(realpath "$4")
  essai_lecture=""
else
  dossier=$(mktemp -d)
  temporaires+=("$dossier")
  # $voxcat is BUILD_DIR/engine/voxcat: lay out the default voice from that build.
  "$racine/scripts/layout.sh" "$dossier" "$(dirname "$(dirname "$voxcat")")" >/dev/null
  essai_lecture=1
fi
rm -f "$dossier/rendu1.wav" "$dossier/temps/texte.txt"

# A sound server of our own with a null sink: the window plays what it says,
# so that the picture shows the cursor moving, and the run does not depend on
# whatever sound server the machine has or lacks (with none, Qt Multimedia's
# PulseAudio plugin takes its failure path; pupitre_sans_son_test tries that).
son=$(mktemp -d)
temporaires+=("$son")
env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$son" PULSE_RUNTIME_PATH="$son/pulse" HOME="$son" \
  pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=capture" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$son/prise" 2>/dev/null &
serveur=$!
export PULSE_SERVER="unix:$son/prise"
for _ in $(seq 100); do [ -S "$son/prise" ] && break; sleep 0.1; done
[ -S "$son/prise" ] || { echo "FAIL: the test's own PulseAudio did not start" >&2; exit 1; }

# Waits up to $1 tenths of a second for the command after it to succeed.
attendre() {
  local n=$1
  shift
  until "$@"; do
    ((n-- > 0)) || return 1
    sleep 0.1
  done
}

cd "$dossier"
# An argument that is no Qt option is accepted and left alone.
# GARDER_BIBLIOTHEQUES (set by the test's build): a library preloaded so that
# no plugin is unloaded before LeakSanitizer's exit check, behind the
# sanitizer's own runtime when pupitre loads it (it must come first).
precharge=""
if [ -n "${GARDER_BIBLIOTHEQUES:-}" ]; then
  asan=$(ldd "$pupitre" | awk '$1 ~ /^libasan/ { print $3 }')
  precharge="${asan:+$asan }$GARDER_BIBLIOTHEQUES"
fi
LD_PRELOAD="$precharge" "$pupitre" argument-en-trop &
pid=$!
fenetre=""
trouver() { fenetre=$(xdotool search --onlyvisible --name '^pupitre$' 2>/dev/null | head -n1) && [ -n "$fenetre" ]; }
if ! attendre 300 trouver; then
  echo "FAIL: no window titled pupitre" >&2
  kill "$pid"
  exit 1
fi

# The buttons stand at fixed places: "Lecture" at (80, 150) 90 by 50,
# "ON OFF" at (150, 2) 80 by 20, in the window's own coordinates.
cliquer() { xdotool mousemove --window "$fenetre" "$1" "$2" click 1; }
sleep 0.5  # mapped is not yet drawn: let Qt catch up before the first key

# The text pane has the keyboard focus from the start: no click before typing.
xdotool windowfocus --sync "$fenetre"
xdotool type --delay 30 "$phrase"
xdotool key ctrl+Return

# rendu1.wav is complete once it holds the samples its header announces.
complet() {
  [ -s rendu1.wav ] || return 1
  local annonce
  annonce=$(od -An -tu4 -j40 -N4 rendu1.wav | tr -d ' ')
  [ -n "$annonce" ] && [ "$(stat -c %s rendu1.wav)" -eq $((44 + annonce)) ]
}
if ! attendre 600 complet; then
  echo "FAIL: no complete rendu1.wav after Ctrl+Return" >&2
  kill "$pid"
  exit 1
fi
if [ "$(cat temps/texte.txt)" != "$phrase" ]; then
  echo "FAIL: temps/texte.txt holds '$(cat temps/texte.txt)', not '$phrase'" >&2
  kill "$pid"
  exit 1
fi
# Whole pairs: no word with an odd number of letters.
if ! [ -s temps/vocal.txt ] || tr -c 'a-zA-Z' '\n' <temps/vocal.txt | grep -qE '^([a-zA-Z]{2})*[a-zA-Z]$'; then
  echo "FAIL: temps/vocal.txt is not in whole pairs: '$(cat temps/vocal.txt)'" >&2
  kill "$pid"
  exit 1
fi
# Some 40 letters: more than a second of sound.
taille=$(stat -c %s rendu1.wav)
[ "$taille" -gt $((44 + 2 * 44100)) ] || { echo "FAIL: rendu1.wav holds only $taille bytes" >&2; kill "$pid"; exit 1; }

if [ -n "$image" ]; then
  sleep 1.5  # the view redraws, the cursor gets going
  mkdir -p "$(dirname "$image")"
  import -window "$fenetre" "$image"
fi

attendu=""
if [ -n "$essai_lecture" ]; then
  # "Lecture" on two tiny units: "ab" to level code 200 in 10 samples, then
  # to 60 in 20; space: rest for 5. 2 samples of preamble + 30 + 5 + 30, two
  # bytes each, behind 44 of header.
  printf 'ab ab' >temps/vocal.txt
  rm -f ab.dp " .dp"  # they may be links into the voice
  printf '\310\012\074\024' >ab.dp
  printf '\200\005' >" .dp"
  attendu=$((44 + 2 * 67))
fi
rm -f rendu1.wav
cliquer 125 175
if ! attendre 600 test -s rendu1.wav; then
  echo "FAIL: no rendu1.wav after a click on Lecture" >&2
  kill "$pid"
  exit 1
fi

cliquer 190 12
statut=0
fini() { ! kill -0 "$pid" 2>/dev/null; }
attendre 600 fini || { echo "FAIL: pupitre still running after ON OFF" >&2; kill "$pid"; }
wait "$pid" || statut=$?
if [ "$statut" -ne 0 ]; then
  echo "FAIL: pupitre ended with status $statut" >&2
  exit 1
fi
if [ -n "$attendu" ]; then
  taille=$(stat -c %s rendu1.wav)
  [ "$taille" -eq "$attendu" ] || { echo "FAIL: rendu1.wav holds $taille bytes, not $attendu" >&2; exit 1; }
  [ "$(head -c 4 rendu1.wav)" = RIFF ] || { echo "FAIL: rendu1.wav is no RIFF file" >&2; exit 1; }
fi
echo "pupitre: Ctrl+Return kept, respelled and spoke the sentence, Lecture gave rendu1.wav, ON OFF ended it with status 0"
