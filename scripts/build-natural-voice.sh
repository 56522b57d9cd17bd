#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the natural voice (voix/naturelle) from Debian's French recordings of
# asterisk-core-sounds-fr-g722 and their transcript: decodes the recordings
# that voix/naturelle/enregistrements.txt names (less those bench/ keeps to
# measure with, bench/naturelle-reserve.txt), has faire-voix make the voice in
# a temporary directory, then puts it in place of voix/naturelle, keeping the
# licence and attribution. Speaking needs none of this: the voice is
# committed. Same packages, same bytes.
# Usage: scripts/build-natural-voice.sh [BUILD_DIR] [VOICE_DIR]
#   FILS=$(nproc) threads; MCD, QUALITE, DEBIT the encoder's -m, -q and -d (faire-voix's defaults);
#   GAIN=-5.8 the voice's gain in dB to espeak-ng's loudness (measured by bench/sonie.sh: measure
#   it again when the voice's level changes); JOURNAL=FILE where each unit was cut from
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
voix=$(realpath -m "${2:-$racine/voix/naturelle}")
liste=$racine/voix/naturelle/enregistrements.txt
reserve=$racine/bench/naturelle-reserve.txt
sons=/usr/share/asterisk/sounds/fr_CA_f_June
transcription=/usr/share/doc/asterisk-core-sounds-fr/core-sounds-fr.txt.gz
fils=${FILS:-$(nproc)}
debut=$(date +%s)

"$racine/scripts/deps.sh" voice
[ -f "$construit/CMakeCache.txt" ] || cmake -S "$racine" -B "$construit" -DBUILD_TESTING=OFF >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --build "$construit" -j"$fils" --target faire-voix >"$tmp/journal" 2>&1 ||
  { cat "$tmp/journal" >&2; echo "build-natural-voice.sh: faire-voix did not build" >&2; exit 1; }

# The names allowed, less the held-out ones; the transcript's lines for them.
grep -vxF -f "$reserve" "$liste" | sort -u >"$tmp/noms"
zcat "$transcription" | tr -d '\r' |
  awk -F: 'NR == FNR { garde[$0] = 1; next } /^[^;].*:/ { n = $1; sub(/[ \t]+$/, "", n); if (n in garde) print }' \
    "$tmp/noms" - >"$tmp/transcription.txt"
echo "Decoding $(wc -l <"$tmp/transcription.txt") recordings..."
cut -d: -f1 "$tmp/transcription.txt" | sed 's/[ \t]*$//' | while read -r nom; do
  [ -f "$sons/$nom.g722" ] && printf '%s\0' "$nom"
done | xargs -0 -r -P "$fils" -I{} sh -c \
  'mkdir -p "$(dirname "$2/{}")" && ffmpeg -nostdin -loglevel error -f g722 -i "$1/{}.g722" -ar 16000 "$2/{}.wav"' \
  _ "$sons" "$tmp/sons"
# A line whose recording the package lacks is left out, named.
awk -F: '{ n = $1; sub(/[ \t]+$/, "", n); print n }' "$tmp/transcription.txt" | while read -r nom; do
  [ -f "$tmp/sons/$nom.wav" ] || echo "build-natural-voice.sh: no recording $nom, left out" >&2
done
awk -F: -v d="$tmp/sons" '{ n = $1; sub(/[ \t]+$/, "", n); f = d "/" n ".wav"; if ((getline x < f) >= 0) print; close(f) }' \
  "$tmp/transcription.txt" >"$tmp/presentes.txt"

# The gain that brings the voice spoken from its recordings to espeak-ng's
# loudness: bench/sonie.sh's median over its sentences, 0.0 dB apart with it.
options=(-j "$fils" --gain "${GAIN:--5.8}")
[ -z "${MCD:-}" ] || options+=(-m "$MCD")
[ -z "${QUALITE:-}" ] || options+=(-q "$QUALITE")
[ -z "${DEBIT:-}" ] || options+=(-d "$DEBIT")
[ -z "${JOURNAL:-}" ] || options+=(--journal "$(realpath -m "$JOURNAL")")
"$construit/tools/faire-voix" "${options[@]}" --table "$racine/voix/sons.txt" \
  "$tmp/presentes.txt" "$tmp/sons" "$tmp/voix"

# The voice's own files that are not built: licence, attribution, the list of recordings.
for f in LICENCE ATTRIBUTION enregistrements.txt; do
  [ -f "$racine/voix/naturelle/$f" ] && cp "$racine/voix/naturelle/$f" "$tmp/voix/$f"
done
# Copied beside the voice first, so that the last step is a rename.
mkdir -p "$(dirname "$voix")"
rm -rf "$voix.neuve"
cp -r "$tmp/voix" "$voix.neuve"
[ ! -d "$voix" ] || mv "$voix" "$tmp/ancienne"
mv "$voix.neuve" "$voix"
echo "Voice ready: $voix ($(du -sh "$voix" | cut -f1)) in $(($(date +%s) - debut)) s"
