#!/usr/bin/env bash
# Makes a voice from your own recordings: a folder with one recording per
# letter pair, named by the pair (ab.wav, ou.flac, ch.ogg: any format
# libsndfile reads, any rate, mono or stereo), becomes a voice folder that
# scripts/layout.sh takes as its VOICE_DIR. A pair with no recording keeps the
# default voice's unit; espace.<ext> is the space (else the default pause) and
# exemple.txt the sample text (else the default one).
# Usage: scripts/make-voice.sh RECORDINGS_DIR VOICE_DIR [BUILD_DIR]
#   QUALITE=5     wav-a-dp -q: higher is closer to the recording and bigger
#   NORMALISER=1  0 keeps each recording's level instead of bringing its peak up
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 RECORDINGS_DIR VOICE_DIR [BUILD_DIR]" >&2; exit 2; }
enregistrements=$1
voix=$2
construit=${3:-$racine/build}
defaut=$racine/voix/espeak
qualite=${QUALITE:-5}

encodeur=$construit/tools/wav-a-dp
[ -x "$encodeur" ] || { echo "make-voice.sh: no wav-a-dp in $construit (run scripts/build.sh)" >&2; exit 1; }
[ -d "$enregistrements" ] || { echo "make-voice.sh: no folder $enregistrements" >&2; exit 1; }
options="-q $qualite --rogner"
[ "${NORMALISER:-1}" = 0 ] && options+=" --sans-normaliser"
mkdir -p "$voix"

# The recording of a unit: its name in lower or upper case, any extension.
trouver() {
  local f
  for f in "$enregistrements/$1".* "$enregistrements/${1^^}".*; do
    [ -f "$f" ] && { echo "$f"; return; }
  done
  return 0
}

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
noms=(espace)
for a in {a..z}; do for b in {a..z}; do noms+=("$a$b"); done; done
enregistres=0 repris=0
for nom in "${noms[@]}"; do
  source_=$(trouver "$nom")
  if [ -n "$source_" ]; then
    printf '%s\t%s\n' "$source_" "$nom" >>"$travail/liste"
    enregistres=$((enregistres + 1))
  else
    cp "$defaut/$nom.dp" "$voix/$nom.dp"
    repris=$((repris + 1))
  fi
done

# One encoder per core; a recording that cannot be read stops the run with
# wav-a-dp's message naming it. Each one done adds a line to faits.
encoder_un() {
  local f nom
  IFS=$'\t' read -r f nom <<<"$1"
  # Its messages through a file: wav-a-dp shows no progress of its own
  # under the script's count of units.
  # shellcheck disable=SC2086  # the options are plain words
  "$encodeur" $options "$f" "$voix/$nom.dp" >/dev/null 2>"$travail/$nom.err"
  local etat=$?
  cat "$travail/$nom.err" >&2
  echo >>"$travail/faits"
  return $etat
}
# Units done and time left on a terminal, every second until killed.
suivre() {  # total
  local faits reste
  while :; do
    faits=$(($(wc -l <"$travail/faits")))
    if [ "$faits" -gt 0 ]; then
      reste=$(((SECONDS - debut) * ($1 - faits) / faits))
      printf '\r%d/%d units, %d:%02d left ' "$faits" "$1" $((reste / 60)) $((reste % 60)) >&2
    else
      printf '\r0/%d units ' "$1" >&2
    fi
    sleep 1
  done
}
export -f encoder_un
export encodeur options voix travail
if [ -f "$travail/liste" ]; then
  : >"$travail/faits"
  debut=$SECONDS total=$(($(wc -l <"$travail/liste")))
  suivi=
  if [ -t 2 ]; then suivre "$total" & suivi=$!; fi
  etat=0
  xargs -d '\n' -P "$(nproc)" -I{} bash -c 'encoder_un "$1"' _ {} <"$travail/liste" || etat=$?
  if [ -n "$suivi" ]; then
    kill "$suivi" && wait "$suivi" 2>/dev/null || true
    printf '\r%d/%d units in %d s        \n' "$(($(wc -l <"$travail/faits")))" "$total" $((SECONDS - debut)) >&2
  fi
  [ "$etat" = 0 ] || { echo "make-voice.sh: some recordings could not be encoded" >&2; exit 1; }
fi
if [ -f "$enregistrements/exemple.txt" ]; then
  cp "$enregistrements/exemple.txt" "$voix/exemple.txt"
else
  cp "$defaut/exemple.txt" "$voix/exemple.txt"
fi
echo "$enregistres units from your recordings, $repris from the default voice: $voix"
echo "Next: scripts/layout.sh WORKDIR $construit $voix"
