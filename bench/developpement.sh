#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The natural voice on its leave-one-out set (build/bench/developpement-bench):
# 80 of its own recordings of 1.5 to 6 s, each spoken through dire from its
# transcript line with that recording, and every recording of the same
# phonemes, kept out of the search, then compared with the recording. Weights
# are chosen on this set; the held-out prompts (bench/naturelle.sh) check them.
# GARDER=DIR keeps the pairs (NAME.ref.wav, NAME.wav) for another measure;
# NOMBRE=N measures N prompts.
# Usage: bench/developpement.sh [BUILD_DIR] [VOICE_DIR]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
voix=$(realpath -m "${2:-$racine/voix/naturelle}")
sons=/usr/share/asterisk/sounds/fr_CA_f_June
transcription=/usr/share/doc/asterisk-core-sounds-fr/core-sounds-fr.txt.gz

"$racine/scripts/deps.sh" voice
[ -f "$construit/CMakeCache.txt" ] || cmake -S "$racine" -B "$construit" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$construit" -j2 --target developpement-bench dire >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
zcat "$transcription" | tr -d '\r' >"$tmp/transcription.txt"
banc=("$construit/bench/developpement-bench" --nombre "${NOMBRE:-80}")
[ -z "${GARDER:-}" ] || banc+=(--garder "$GARDER")
mkdir -p "$tmp/sons"
"${banc[@]}" --liste "$construit/tools/dire" "$tmp/transcription.txt" "$tmp/sons" "$voix" >"$tmp/liste.txt"
while read -r nom; do
  [ -f "$sons/$nom.g722" ] || continue
  mkdir -p "$(dirname "$tmp/sons/$nom")"
  ffmpeg -nostdin -loglevel error -f g722 -i "$sons/$nom.g722" -ar 16000 "$tmp/sons/$nom.wav"
done <"$tmp/liste.txt"
"${banc[@]}" "$construit/tools/dire" "$tmp/transcription.txt" "$tmp/sons" "$voix"
