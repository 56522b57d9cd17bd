#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long scripts/make-voice.sh takes to make a voice from a reading of the
# whole reading script, and whether that voice is whole.
#
# Usage: bench/ta-voix.sh [BUILD_DIR] [-s WORDS_PER_MINUTE] [-j THREADS] [-v ESPEAK_VOICE]
#
# espeak-ng (default fr+f2 at 130 words a minute, a reader's pace) reads each
# sentence of voix/lecture.txt into NNN.wav under $TMPDIR; make-voice.sh then
# builds the voice. Prints the minutes of reading, the build's wall and CPU
# time, both per minute of reading and for 20 minutes (CPU time is what one
# idle core would take: on a shared machine the wall time says more of the
# others' load than of the build), and the units made.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construction=$racine/build
vitesse=130 fils=$(nproc) voixEspeak=fr+f2
while [ $# -gt 0 ]; do
  case $1 in
    -s) vitesse=$2; shift 2 ;;
    -j) fils=$2; shift 2 ;;
    -v) voixEspeak=$2; shift 2 ;;
    *) construction=$1; shift ;;
  esac
done
[ -x "$construction/tools/faire-voix" ] || { echo "ta-voix.sh: no faire-voix in $construction" >&2; exit 1; }

travail=$(mktemp -d "${TMPDIR:-/tmp}/ta-voix.XXXXXX")
trap 'rm -rf "$travail"' EXIT
mkdir "$travail/prises"
n=0 phrases=0
while IFS= read -r ligne || [ -n "$ligne" ]; do
  n=$((n + 1))
  [ -n "$ligne" ] || continue
  espeak-ng -v "$voixEspeak" -s "$vitesse" -w "$travail/prises/$(printf %03d $n).wav" "$ligne"
  phrases=$((phrases + 1))
done <"$racine/voix/lecture.txt"
minutes=$(for f in "$travail"/prises/*.wav; do soxi -D "$f"; done | awk '{s += $1} END {printf "%.2f", s / 60}')
echo "$phrases sentences of voix/lecture.txt read by espeak-ng -v $voixEspeak -s $vitesse: $minutes minutes of reading"

sync
/usr/bin/time -f "%e %U %S" -o "$travail/temps" \
  "$racine/scripts/make-voice.sh" -j "$fils" "$travail/prises" "$travail/voix" "$construction" >"$travail/sortie" 2>"$travail/erreurs" ||
  { cat "$travail/erreurs" >&2; echo "ta-voix.sh: make-voice.sh failed" >&2; exit 1; }
read -r mur utilisateur systeme <"$travail/temps"
tail -1 "$travail/sortie"
echo "$(grep -c "écarté" "$travail/erreurs" || true) recordings left out"
unites=$(find "$travail/voix" -name '*.dp' | wc -l)
awk -v m="$minutes" -v w="$mur" -v u="$utilisateur" -v s="$systeme" -v j="$fils" -v n="$unites" 'BEGIN {
  printf "make-voice.sh with %d threads: %.1f s wall, %.1f s CPU\n", j, w, u + s
  printf "per minute of reading: %.1f s wall, %.1f s CPU; 20 minutes of reading: %.1f min wall here, %.1f min on one idle core\n",
         w / m, (u + s) / m, 20 * w / m / 60, 20 * (u + s) / m / 60
  printf "%d unit files in the voice\n", n
}'
echo "Tata a la malle, le chat dort sur le canapé." | "$construction/tools/dire" -v "$travail/voix" -o "$travail/essai.wav" &&
  echo "dire speaks with it: $(soxi -D "$travail/essai.wav") s for \"Tata a la malle, le chat dort sur le canapé.\""
