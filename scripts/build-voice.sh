#!/usr/bin/env bash
# Rebuilds the default French voice in voix/ from espeak-ng: every lowercase
# letter pair spoken as it sounds inside a French word, trimmed, brought to one
# level and encoded with wav-a-dp. Speaking needs none of this: the voice is
# committed. Needs espeak-ng, sox and a built wav-a-dp.
# Usage: scripts/build-voice.sh [BUILD_DIR] [VOICE_DIR]
#   QUALITE=3 (wav-a-dp -q), VITESSE=190 (espeak-ng words per minute)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=${1:-$racine/build}
voix=${2:-$racine/voix}
qualite=${QUALITE:-3}
vitesse=${VITESSE:-190}

encodeur=$construit/tools/wav-a-dp
[ -x "$encodeur" ] || { echo "build-voice.sh: no wav-a-dp in $construit (run scripts/build.sh)" >&2; exit 1; }
command -v espeak-ng >/dev/null || { echo "build-voice.sh: espeak-ng is missing (scripts/deps.sh voice)" >&2; exit 1; }
command -v sox >/dev/null || { echo "build-voice.sh: sox is missing (scripts/deps.sh)" >&2; exit 1; }

voyelles=aeiouy

# The sound of one letter, in espeak-ng's French phoneme names. A vowel sounds
# a little differently before a consonant (e: "mer", not "le").
son_voyelle() {  # letter, followed_by_consonant
  case $1 in
    a) echo a ;; i | y) echo i ;; o) echo o ;; u) echo y ;;
    e) if [ "$2" = 1 ]; then echo E; else echo @; fi ;;
  esac
}
son_consonne() {  # letter, next letter (soft c and g before e, i, y)
  case $1 in
    c) case $2 in e | i | y) echo s ;; *) echo k ;; esac ;;
    g) case $2 in e | i | y) echo Z ;; *) echo g ;; esac ;;
    h) echo "" ;; j) echo Z ;; q) echo k ;; r) echo r ;; x) echo ks ;; y) echo j ;;
    *) echo "$1" ;;
  esac
}
est_voyelle() { [[ $voyelles == *"$1"* ]]; }

# The phonemes of a pair: digraphs that French reads as one sound first, then
# consonant + vowel as a syllable, then the two letters' sounds joined.
phonemes() {
  local a=${1:0:1} b=${1:1:1}
  case $1 in
    ou) echo u; return ;; oi) echo wa; return ;; ai | ei) echo E; return ;;
    au) echo o; return ;; eu) echo Y; return ;; ui) echo yi; return ;;
    on | om) echo O~; return ;; an | am | en | em) echo A~; return ;;
    in | im | yn | ym) echo E~; return ;; un | um) echo W~; return ;;
    ch | sh) echo S; return ;; gn) echo nj; return ;; qu) echo k; return ;;
    ph) echo f; return ;; th) echo t; return ;; ck) echo k; return ;;
    gu) echo g; return ;; hh) echo ""; return ;;
  esac
  if [ "$a" = y ] && est_voyelle "$b" && [ "$b" != y ]; then
    echo "j$(son_voyelle "$b" 0)"                     # y before a vowel: yeux, yoga
  elif ! est_voyelle "$a" && est_voyelle "$b"; then
    echo "$(son_consonne "$a" "$b")$(son_voyelle "$b" 0)"
  elif est_voyelle "$a" && est_voyelle "$b"; then
    [ "$b" = e ] && { son_voyelle "$a" 0; return; }   # vie, rue: the e is silent
    if [ "$a" = e ]; then echo "e$(son_voyelle "$b" 0)"; else echo "$(son_voyelle "$a" 0)$(son_voyelle "$b" 0)"; fi
  elif est_voyelle "$a"; then
    echo "$(son_voyelle "$a" 1)$(son_consonne "$b" "")"
  elif [ "$a" = "$b" ]; then
    son_consonne "$a" ""                              # doubled: one sound
  else
    echo "$(son_consonne "$a" "$b")$(son_consonne "$b" "")"
  fi
}

# A pause at the rest level: level code 128 held for the given samples.
repos() {  # samples, file
  local reste=$1
  : >"$2"
  while [ "$reste" -gt 0 ]; do
    local d=$((reste > 254 ? 254 : reste))
    [ "$d" -lt 2 ] && d=2
    printf "\\x80\\x$(printf %02x "$d")" >>"$2"
    reste=$((reste - d))
  done
}

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
mkdir -p "$voix"
rm -f "$voix"/*.dp

une_paire() {  # pair
  local paire=$1 ph
  ph=$(phonemes "$paire")
  if [ -z "$ph" ]; then
    repos 2205 "$voix/$paire.dp"    # a silent pair: 50 ms of rest
    return
  fi
  parler "$paire" "$ph" 2>/dev/null ||
    parler "$paire" "$ph@" ||       # b, d, g alone are silent in espeak-ng: a short schwa voices them
    { echo "build-voice.sh: no sound for $paire [[$ph]]" >&2; return 1; }
}
parler() {  # pair, phonemes
  local brut=$travail/$1.brut.wav wav=$travail/$1.wav
  espeak-ng -v fr -s "$vitesse" -w "$brut" "[[$2]]" || return 1
  # One fixed gain for every unit keeps their loudness as espeak-ng made it:
  # a hiss stays softer than a vowel. -l limits the rare peak that would clip.
  # Float out: no dither, so the same espeak-ng gives the same voice.
  sox "$brut" -e floating-point -b 32 "$wav" gain -l 4.5 || return 1
  "$encodeur" -q "$qualite" --rogner --sans-normaliser "$wav" "$voix/$1.dp" >"$travail/$1.txt"
  local etat=$?
  rm -f "$brut" "$wav"
  return $etat
}
export -f une_paire parler phonemes son_voyelle son_consonne est_voyelle repos
export voyelles voix travail encodeur qualite vitesse

paires=()
for a in {a..z}; do for b in {a..z}; do paires+=("$a$b"); done; done
printf '%s\n' "${paires[@]}" | xargs -P "$(nproc)" -I{} bash -c 'une_paire {}' ||
  { echo "build-voice.sh: some units could not be made" >&2; exit 1; }

repos 3528 "$voix/espace.dp"          # the space: 80 ms of rest
[ -f "$voix/exemple.txt" ] || cp "$racine/voix/exemple.txt" "$voix/exemple.txt"
cat "$travail"/*.txt | awk '{o += $4; s += $2} END {printf "%d units, %.1f s, %d bytes, %.0f bytes/s\n", NR, s, o, o / s}'
echo "Voice ready: $voix"
