#!/usr/bin/env bash
# pupitre in a real X server: click "Lecture" where it stands, wait for
# "rendu1.wav", click "ON OFF", expect exit status 0 and a complete sound.
# Usage: fenetre_reelle.sh PUPITRE VOXCAT [IMAGE.png [WORKING_DIR]]
#   IMAGE.png    also save a picture of the window once the sound is shown
#   WORKING_DIR  a directory made by scripts/layout.sh, used instead of a
#                fresh one with two tiny units
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 PUPITRE VOXCAT [IMAGE.png [WORKING_DIR]]" >&2; exit 2; }
pupitre=$(realpath "$1")
voxcat=$(realpath "$2")
image=${3:+$(realpath -m "$3")}

if [ -z "${DANS_XVFB:-}" ]; then
  for outil in xvfb-run xdotool; do
    command -v "$outil" >/dev/null || { echo "$0: $outil is missing (scripts/deps.sh test)" >&2; exit 1; }
  done
  DANS_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

if [ -n "${4:-}" ]; then
  dossier=$(realpath "$4")
  attendu=""
else
  dossier=$(mktemp -d)
  trap 'rm -rf "$dossier"' EXIT
  mkdir "$dossier/temps"
  cp "$voxcat" "$dossier/temps/voxcat"
  printf 'ab ab' >"$dossier/temps/vocal.txt"
  # "ab": to level code 200 in 10 samples, then to 60 in 20; space: rest for 5.
  printf '\310\012\074\024' >"$dossier/ab.dp"
  printf '\200\005' >"$dossier/ .dp"
  # 2 samples of preamble + 30 + 5 + 30, two bytes each, behind 44 of header.
  attendu=$((44 + 2 * 67))
fi
rm -f "$dossier/rendu1.wav"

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
"$pupitre" argument-en-trop &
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
sleep 0.5  # mapped is not yet drawn: let Qt catch up before the first click
cliquer 125 175
if ! attendre 600 test -s rendu1.wav; then
  echo "FAIL: no rendu1.wav after a click on Lecture" >&2
  kill "$pid"
  exit 1
fi

if [ -n "$image" ]; then
  # Time for the run to end and for the view to draw the new sound.
  sleep 2
  mkdir -p "$(dirname "$image")"
  import -window "$fenetre" "$image"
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
echo "pupitre: Lecture gave rendu1.wav, ON OFF ended it with status 0"
