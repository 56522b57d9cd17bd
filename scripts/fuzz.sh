#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer harnesses of fuzz/ with clang and runs each one in turn.
# Usage: scripts/fuzz.sh [--short | --long | SECONDS]
#   SECONDS per harness (default 600); --short runs each for 10 s, for the test
#   command; --long for 300 s, the benchmark of robustness.
# Every input kept in fuzz/crashes/<harness>/ is replayed first; a new crashing
# input is written there, to be committed as a regression fixture.
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (default 1: the
# workers of one harness), FUZZ_PARALLELE (default 1: harnesses run at once).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
duree=600
case "${1:-}" in
  --short) duree=10 ;;
  --long) duree=300 ;;
  "") ;;
  *[!0-9]*) echo "usage: $0 [--short | --long | SECONDS]" >&2; exit 2 ;;
  *) duree=$1 ;;
esac
construit=$(realpath -m "${FUZZ_BUILD_DIR:-$racine/build-fuzz}")  # absolute: each harness works in a directory of its own

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (scripts/deps.sh test)" >&2; exit 1; }
cmake -S "$racine/fuzz" -B "$construit" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$construit" -j"$(nproc)" >"$construit/build.log" 2>&1 || { cat "$construit/build.log" >&2; exit 1; }

# The harnesses write their scratch files by bare names in a private directory
# under TMPDIR: in memory when possible, removed at the end.
base=/tmp
[ -w /dev/shm ] && base=/dev/shm
travail=$(mktemp -d "$base/voxcat-fuzz.XXXXXX")
trap 'rm -rf "$travail"' EXIT
export TMPDIR=$travail

statut=0
resultats=$travail/resultats
mkdir -p "$resultats"
# One harness: its past crashes replayed, then fuzzed; its line of the table in $resultats.
fuzzer() {
  harnais=$1
  nom=${harnais##*/fuzz_}
  crashes=$racine/fuzz/crashes/$nom
  corpus=$construit/corpus/$nom
  journal=$construit/$nom.log
  mkdir -p "$crashes" "$corpus"

  # Past crashes first: each must now run clean.
  anciens=("$crashes"/*)
  if [ -e "${anciens[0]}" ]; then
    if ! "$harnais" "${anciens[@]}" >"$journal.replay" 2>&1; then
      printf '%-14s %8s %12s  %s\n' "$nom" - - "REPLAY FAILED (see $journal.replay)" >"$resultats/$nom"
      return 1
    fi
  fi

  # New finds go to the first corpus directory, outside the repository; the
  # committed seeds in fuzz/corpus are only read.
  resultat=ok
  ok=0
  paralleles=()
  [ "${FUZZ_JOBS:-1}" -gt 1 ] && paralleles=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  (cd "$construit" && "$harnais" -max_total_time="$duree" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    "${paralleles[@]}" -artifact_prefix="$crashes/" "$corpus" "$racine/fuzz/corpus/$nom") >"$journal" 2>&1 || {
    resultat="CRASH (see $journal; input kept in fuzz/crashes/$nom)"
    ok=1
  }
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal" | tail -1)
  printf '%-14s %8s %12s  %s\n' "$nom" "$duree" "${executions:-?}" "$resultat" >"$resultats/$nom"
  return $ok
}

printf '%-14s %8s %12s  %s\n' harness seconds executions result
enCours=0
for harnais in "$construit"/fuzz_*; do
  [ -x "$harnais" ] || continue
  fuzzer "$harnais" &
  enCours=$((enCours + 1))
  if [ "$enCours" -ge "${FUZZ_PARALLELE:-1}" ]; then
    wait -n || statut=1
    enCours=$((enCours - 1))
  fi
done
while [ "$enCours" -gt 0 ]; do
  wait -n || statut=1
  enCours=$((enCours - 1))
done
cat "$resultats"/*
exit $statut
