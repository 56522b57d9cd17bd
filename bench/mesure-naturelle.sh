#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The natural voice on both sets by one yardstick: the leave-one-out set
# (bench/developpement.sh, where weights are chosen) and the held-out prompts
# (bench/naturelle.sh, which check them), every pair scored by naturel.py
# (MCD along DTW, duration, F0 jumps against the recordings' own); the
# held-out prompts also without the three the database holds near-copies of,
# which flatter. The phrase-final vowels are developpement-bench's.
# NATUREL=PATH names naturel.py (by default the shared yardstick beside the
# tree); PYTHON the interpreter with numpy; GARDER=DIR keeps the pairs in
# DIR/loo and DIR/reserve.
# Usage: bench/mesure-naturelle.sh [BUILD_DIR] [VOICE_DIR]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
voix=$(realpath -m "${2:-$racine/voix/naturelle}")
naturel=${NATUREL:-$racine/../shared/mesure/naturel.py}
python=${PYTHON:-/usr/bin/python3}
[ -f "$naturel" ] || { echo "mesure-naturelle: no naturel.py at $naturel (set NATUREL)" >&2; exit 2; }
jumeaux='confbridge-rest-list-vol-out|vm-tempgreeting|conf-userswilljoin'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
paires=${GARDER:-$tmp}
mkdir -p "$paires/loo" "$paires/reserve"
GARDER=$paires/loo "$racine/bench/developpement.sh" "$construit" "$voix" >"$tmp/loo.txt"
GARDER=$paires/reserve "$racine/bench/naturelle.sh" "$construit" --voix "$voix" >"$tmp/reserve.txt"

# One naturel.py line a pair, four at a time; the sums are the means naturel.py prints.
noter() {
  for ref in "$1"/*.ref.wav; do printf '%s\0%s\0' "$ref" "${ref%.ref.wav}.wav"; done |
    xargs -0 -n 2 -P 4 "$python" "$naturel" | sort
}
resumer() {
  awk -v titre="$1" '/: mcd / {
      n++; m = $3; s += m; if (m > pire) { pire = m; nom = $1; sub(/\.wav:$/, "", nom) }; d += $5
      sub(/%/, "", $11); sub(/%\)/, "", $13); j += $11; jr += $13 }
    END { if (!n) { print titre ": no pair"; exit 1 }
      printf "%-28s %2d pairs: mean MCD %.2f, worst %.1f (%s), duration %.2fx, F0 jumps %.1f %% (recordings %.1f %%, %.2fx)\n",
        titre, n, s / n, pire, nom, d / n, j / n, jr / n, (jr > 0 ? j / jr : 0) }'
}
noter "$paires/loo" >"$tmp/loo.naturel"
noter "$paires/reserve" >"$tmp/reserve.naturel"
resumer "leave-one-out" <"$tmp/loo.naturel"
resumer "held-out, all" <"$tmp/reserve.naturel"
grep -Ev "^($jumeaux)\.wav:" "$tmp/reserve.naturel" | resumer "held-out, without twins"
sed -n 's/.*\(phrase-final vowels .*\)/leave-one-out, \1/p' "$tmp/loo.txt"
