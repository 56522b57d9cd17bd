#!/usr/bin/env bash
# Prepares a working directory for voxcat and pupitre: the unit files at its
# root, temps/voxcat and a sample temps/vocal.txt (an existing text is kept).
# Usage: scripts/layout.sh DIR [BUILD_DIR] [VOICE_DIR]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 DIR [BUILD_DIR] [VOICE_DIR]" >&2; exit 2; }
dossier=$1
construit=${2:-$racine/build}
voix=${3:-$racine/voix}

[ -x "$construit/engine/voxcat" ] || { echo "layout.sh: no voxcat in $construit (run scripts/build.sh)" >&2; exit 1; }
[ -f "$voix/espace.dp" ] || { echo "layout.sh: no voice in $voix" >&2; exit 1; }

mkdir -p "$dossier/temps"
cp "$construit/engine/voxcat" "$dossier/temps/voxcat"
[ -f "$dossier/temps/vocal.txt" ] || cp "$voix/exemple.txt" "$dossier/temps/vocal.txt"

# The voice holds the lowercase pairs; every other spelling of a pair is a
# link to its lowercase unit, so the 2,704 names share 676 files.
cp "$voix/espace.dp" "$dossier/ .dp"
minuscules=(a b c d e f g h i j k l m n o p q r s t u v w x y z)
for a in "${minuscules[@]}"; do
  for b in "${minuscules[@]}"; do
    cp "$voix/$a$b.dp" "$dossier/$a$b.dp"
    A=${a^^}; B=${b^^}
    for nom in "$A$b" "$a$B" "$A$B"; do
      ln -sfn "$a$b.dp" "$dossier/$nom.dp"
    done
  done
done
echo "Working directory ready: $dossier"
