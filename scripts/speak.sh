#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets everything up and speaks: installs what is missing, builds, lays out a
# working directory (default: ./parole) and speaks its temps/texte.txt, a text
# in ordinary French that epeler respells into temps/vocal.txt for voxcat.
# Usage: scripts/speak.sh [DIR]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=$(realpath -m "${1:-$racine/parole}")

"$racine/scripts/deps.sh" build
# Speaking needs no test: BUILD_TESTING=OFF spares GoogleTest and the test builds.
"$racine/scripts/build.sh" "$racine/build" -DBUILD_TESTING=OFF >/dev/null
"$racine/scripts/layout.sh" "$dossier" "$racine/build" >/dev/null
cd "$dossier"
"$racine/build/tools/epeler" temps/texte.txt > temps/vocal.txt
# The trace lines go to a file: one per character of the text.
temps/voxcat temps/vocal.txt > trace.txt
echo "Spoke $dossier/temps/texte.txt, respelled in temps/vocal.txt"
echo "Sound: $dossier/rendu1.wav, $(soxi -D rendu1.wav) seconds, $(soxi -s rendu1.wav) samples at 44100 Hz"
