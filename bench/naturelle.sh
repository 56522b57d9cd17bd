#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How close the natural voice comes to its speaker: each held-out recording of
# bench/naturelle-reserve.txt (listed for the build but kept out of it), and
# with --inedits also the recordings the build may not use, spoken by the
# voice through dire from its transcript line, both band-limited to 7 kHz at
# 16 kHz. Prints per prompt the MCD and duration ratio of each voice, then the
# means and the seams (F0 steps over 2 semitones between adjacent voiced
# 10 ms frames across gaps of up to 40 ms, level steps over 6 dB between
# adjacent voiced frames), for the recordings themselves, the natural voice,
# the espeak voice and espeak-ng. With --construire, first times a whole
# build of the voice on one thread into a temporary directory (and measures
# that one instead). --voix DIR measures that natural voice; GARDER=DIR keeps
# its pairs (NAME.ref.wav, NAME.wav) for another measure.
# Usage: bench/naturelle.sh [BUILD_DIR] [--voix DIR] [--inedits] [--construire]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$racine/build
inedits=0
construire=0
voix=$racine/voix/naturelle
while (($#)); do
  case "$1" in
    --inedits) inedits=1 ;;
    --construire) construire=1 ;;
    --voix) voix=$(realpath -m "${2:?}"); shift ;;
    -*) echo "usage: bench/naturelle.sh [BUILD_DIR] [--voix DIR] [--inedits] [--construire]" >&2; exit 2 ;;
    *) construit=$(realpath -m "$1") ;;
  esac
  shift
done
sons=/usr/share/asterisk/sounds/fr_CA_f_June
transcription=/usr/share/doc/asterisk-core-sounds-fr/core-sounds-fr.txt.gz

"$racine/scripts/deps.sh" voice bench
[ -f "$construit/CMakeCache.txt" ] || cmake -S "$racine" -B "$construit" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$construit" -j2 --target naturelle-bench dire voxcat faire-voix >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ((construire)); then
  debut=$(date +%s)
  FILS=1 "$racine/scripts/build-natural-voice.sh" "$construit" "$tmp/naturelle" >"$tmp/construction.log" 2>&1 ||
    { cat "$tmp/construction.log" >&2; exit 1; }
  printf 'Voice build on one thread: %d s (%s)\n\n' "$(($(date +%s) - debut))" "$(tail -2 "$tmp/construction.log" | head -1)"
  voix=$tmp/naturelle
fi

# The prompts measured: the held-out ones, and the unlisted ones on demand.
cp "$racine/bench/naturelle-reserve.txt" "$tmp/mesures.txt"
if ((inedits)); then
  zcat "$transcription" | tr -d '\r' | awk -F: '/^[^;].*:/ { n = $1; sub(/[ \t]+$/, "", n); print n }' |
    grep -vxF -f "$racine/voix/naturelle/enregistrements.txt" >>"$tmp/mesures.txt" || true
fi
zcat "$transcription" | tr -d '\r' >"$tmp/transcription.txt"
mkdir -p "$tmp/sons"
while read -r nom; do
  [ -f "$sons/$nom.g722" ] || continue
  mkdir -p "$(dirname "$tmp/sons/$nom")"
  ffmpeg -nostdin -loglevel error -f g722 -i "$sons/$nom.g722" -ar 16000 "$tmp/sons/$nom.wav"
done <"$tmp/mesures.txt"

banc=("$construit/bench/naturelle-bench" --espeak)
[ -z "${GARDER:-}" ] || banc+=(--garder "$GARDER")
"${banc[@]}" "$construit/tools/dire" "$tmp/transcription.txt" "$tmp/sons" \
  "$tmp/mesures.txt" "$voix" "$racine/voix/espeak"
