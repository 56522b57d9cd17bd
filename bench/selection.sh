#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Unit selection on the natural voice, every figure of its targets: MCD,
# duration and final vowels on the leave-one-out set (bench/developpement.sh),
# MCD, duration and seams on the held-out prompts (bench/naturelle.sh), words
# cut while loud and holes in phrases (bench/fins.py), questions
# rising and statements falling (prosodie-bench), the database's load, the
# search's and joins' CPU per second of speech, dire against espeak-ng -w, the
# voice's size.
# Usage: bench/selection.sh [BUILD_DIR]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
[ -f "$construit/CMakeCache.txt" ] || cmake -S "$racine" -B "$construit" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$construit" -j2 --target selection-bench prosodie-bench developpement-bench dire >/dev/null
voix=$racine/voix/naturelle

echo "## The leave-one-out set (weights are chosen on it)"
"$racine/bench/developpement.sh" "$construit"
echo
echo "## The held-out prompts"
"$racine/bench/naturelle.sh" "$construit"
echo
echo "## Phrase ends and holes"
python3 "$racine/bench/fins.py" "$construit/tools/dire" "$voix" "$racine/bench/phrases.txt"
echo
echo "## Intonation"
"$construit/bench/prosodie-bench" -v "$voix"
echo
echo "## Cost and size"
"$construit/bench/selection-bench" "$voix" "$racine/bench/phrases.txt" "$construit/tools/dire"
