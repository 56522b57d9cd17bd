#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How French the default voice sounds: each sentence of bench/phrases.txt
# respelled by epeler and spoken by voxcat, and also typed straight into voxcat,
# against espeak-ng -v fr reading the sentence. Prints per sentence the MCD
# (dB, along DTW), the duration ratio (both trimmed of silence) and the phoneme
# error (the phonemes the chosen units say, from voix/sons.txt, against
# espeak-ng's); then epeler's time on a 1 MB French text against
# espeak-ng -q -x's on the same text (medians of interleaved runs).
# Usage: bench/francais.sh [BUILD_DIR]   (default: build, a Release build)
#   VOIX=DIR   the voice to lay out (default voix/espeak/); SONS=FILE its sound table
#   PHRASES=FILE the sentences, one a line; RUNS=N timed runs each (default 3,
#   0 skips the 1 MB timing, which takes minutes)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
voix=$(realpath -m "${VOIX:-$racine/voix/espeak}")
sons=$(realpath -m "${SONS:-$voix/sons.txt}")
[ -f "$sons" ] || sons=$racine/voix/sons.txt
phrases=$(realpath -m "${PHRASES:-$racine/bench/phrases.txt}")
runs=${RUNS:-3}

# Debian's python3 (for bench/ecart.py), even when another one comes first in PATH.
python=/usr/bin/python3
if ! command -v espeak-ng >/dev/null || [ ! -x "$python" ]; then
  "$racine/scripts/deps.sh" bench
fi
source "$racine/bench/release.sh"
preparerRelease "$construit"
cmake --build "$construit" -j2 --target voxcat voxcat-layout epeler mcd >/dev/null
epeler=$construit/tools/epeler
mcd=$construit/bench/mcd  # the encoder's own MCD (engine/encodeur/mcd.h)

travail=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-francais.XXXXXX")
trap 'rm -rf "$travail"' EXIT
"$racine/scripts/layout.sh" "$travail/parole" "$construit" "$voix" >/dev/null

# Speaks a text file with voxcat in the laid-out voice; the sound goes to $2.
parler() {
  (cd "$travail/parole" && temps/voxcat "$1" >/dev/null) && cp "$travail/parole/rendu1.wav" "$2"
}

printf '%3s  %6s %6s %6s  %6s %6s %6s  %s\n' n MCD duree phon "MCD" duree phon "(epeler | typed straight into voxcat)"
n=0
while IFS= read -r phrase || [ -n "$phrase" ]; do
  [ -n "$phrase" ] || continue
  n=$((n + 1))
  d=$travail/$n
  mkdir -p "$d"
  printf '%s\n' "$phrase" >"$d/texte.txt"
  espeak-ng -v fr -w "$d/ref.wav" -f "$d/texte.txt"
  espeak-ng -v fr -q -x --sep=$'\x1f' -f "$d/texte.txt" >"$d/ref.ph"
  "$epeler" "$d/texte.txt" >"$d/paires.txt"
  parler "$d/paires.txt" "$d/epeler.wav"
  parler "$d/texte.txt" "$d/tape.wav"
  read -r _ m1 r1 < <("$mcd" "$d/ref.wav" "$d/epeler.wav")
  read -r _ m2 r2 < <("$mcd" "$d/ref.wav" "$d/tape.wav")
  read -r e1 l1 < <("$python" "$racine/bench/ecart.py" "$sons" "$d/ref.ph" "$d/paires.txt")
  read -r e2 l2 < <("$python" "$racine/bench/ecart.py" "$sons" "$d/ref.ph" "$d/texte.txt" --tape)
  echo "$n $m1 $r1 $e1 $l1 $m2 $r2 $e2 $l2" >>"$travail/mesures"
  awk -v n="$n" -v p="$phrase" -v m1="$m1" -v r1="$r1" -v e1="$e1" -v l1="$l1" -v m2="$m2" -v r2="$r2" -v e2="$e2" -v l2="$l2" \
    'BEGIN {printf "%3d  %6.2f %6.2f %5.1f%%  %6.2f %6.2f %5.1f%%  %s\n", n, m1, r1, 100 * e1 / l1, m2, r2, 100 * e2 / l2, p}' 
done <"$phrases"
[ "$n" -gt 0 ] || { echo "francais.sh: no sentence in $phrases" >&2; exit 1; }

# The 1 MB text: the sentences over and over.
while [ "$(stat -c %s "$travail/mega.txt" 2>/dev/null || echo 0)" -lt 1000000 ]; do
  cat "$phrases" >>"$travail/mega.txt"
done
secondes() {  # command...: its wall-clock time
  local debut fin
  debut=$(date +%s.%N)
  "$@" >/dev/null
  fin=$(date +%s.%N)
  awk -v a="$debut" -v b="$fin" 'BEGIN {print b - a}' 
}
mediane() { sort -g | awk '{v[NR] = $1} END {print !NR ? 0 : (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
: >"$travail/t_epeler"
: >"$travail/t_espeak"
for ((i = 0; i < runs; i++)); do
  secondes "$epeler" "$travail/mega.txt" >>"$travail/t_epeler"
  secondes espeak-ng -v fr -q -x -f "$travail/mega.txt" >>"$travail/t_espeak"
done
te=$(mediane <"$travail/t_epeler")
ts=$(mediane <"$travail/t_espeak")

awk -v te="$te" -v ts="$ts" -v runs="$runs" -v octets="$(stat -c %s "$travail/mega.txt")" '
function ok(v) { return v ? "met" : "MISSED" }
{ m1 += $2; r1 += $3; e1 += $4; l1 += $5; m2 += $6; r2 += $7; e2 += $8; l2 += $9; n++
  if ($2 > max1) max1 = $2; if ($6 > max2) max2 = $6; if ($3 > rmax) rmax = $3 }
END {
  printf "\n%-28s %8s %8s %10s %10s\n", "", "MCD", "max MCD", "duration", "phon. err."
  printf "%-28s %8.2f %8.2f %9.2fx %9.1f%%\n", "epeler then voxcat", m1 / n, max1, r1 / n, 100 * e1 / l1
  printf "%-28s %8.2f %8.2f %9.2fx %9.1f%%\n", "typed straight into voxcat", m2 / n, max2, r2 / n, 100 * e2 / l2
  if (runs > 0)
    printf "\nepeler on %d bytes: %.2f s; espeak-ng -q -x: %.2f s (medians of %d interleaved runs, %.2fx)\n",
      octets, te, ts, runs, te / ts
  printf "\ntargets: mean MCD <= 20 %s; none > 25 %s; duration <= 1.25x %s (worst %.2fx); phoneme error <= 3%% %s; epeler no slower than espeak-ng -q -x %s\n",
    ok(m1 / n <= 20), ok(max1 <= 25), ok(r1 / n <= 1.25), rmax, ok(100 * e1 / l1 <= 3), (runs > 0 ? ok(te <= ts) : "not measured")
}' "$travail/mesures"
