#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rebuilds the espeak voice (voix/espeak) from espeak-ng's running speech: every
# unit of the sound table voix/sons.txt is cut, at libespeak-ng's phoneme
# events, from a word espeak-ng says around it, then encoded. Speaking needs
# none of this: the voice is committed. Builds the builder first (what it
# needs: scripts/deps.sh voice). Same table, same bytes.
# Usage: scripts/build-voice.sh [BUILD_DIR] [VOICE_DIR]
#   QUALITE=15 (the encoder's -q, the committed voice's), FILS=$(nproc) encoding threads
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=${1:-$racine/build}
voix=${2:-$racine/voix/espeak}
table=$racine/voix/sons.txt

[ -f "$table" ] || { echo "build-voice.sh: no sound table $table" >&2; exit 1; }
# A new build directory is configured without the tests, which need
# GoogleTest (scripts/deps.sh test); an existing one keeps its settings.
[ -f "$construit/CMakeCache.txt" ] || cmake -S "$racine" -B "$construit" -DBUILD_TESTING=OFF >/dev/null
journal=$(mktemp)
trap 'rm -f "$journal"' EXIT
cmake --build "$construit" -j"$(nproc)" --target construire-voix >"$journal" 2>&1 ||
  { cat "$journal" >&2; echo "build-voice.sh: construire-voix did not build" >&2; exit 1; }

# Above the encoder's default: at 15 the coding costs about 3 dB of MCD
# against espeak-ng instead of 7 (bench/francais.sh).
options=(-j "${FILS:-$(nproc)}" -q "${QUALITE:-15}")
mkdir -p "$voix"
# Progress, when stderr is a terminal, comes from the builder itself.
"$construit/tools/construire-voix" "${options[@]}" "$table" "$voix"
[ -f "$voix/exemple.txt" ] || cp "$racine/voix/espeak/exemple.txt" "$voix/exemple.txt"
echo "Voice ready: $voix ($(du -sh "$voix" | cut -f1))"
