#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a voice from your own recordings of the reading script.
#
# Usage: scripts/make-voice.sh [-j THREADS] [--table SONS] [--remplacer] RECORDINGS_DIR VOICE [BUILD_DIR]
#
# VOICE is a name (no "/") or a directory. A name makes one of the user's own
# voices, $XDG_DATA_HOME/voxcat/voix/NAME (by default
# ~/.local/share/voxcat/voix/NAME), which dire -v NAME, the speech module and
# pupitre then find by that name.
#
# RECORDINGS_DIR holds one recording per sentence of the reading script,
# named by the sentence's line number: 001.wav, 002.wav... (.wav, .flac,
# .ogg, .aiff or .au: what libsndfile reads, any rate). The script is
# RECORDINGS_DIR/lecture.txt when there (pupitre keeps beside its takes the
# script they were read from), else voix/lecture.txt. A sentence with no
# recording is skipped and named. faire-voix aligns the recordings on their
# text, picks or makes every unit of the sound table and encodes them into
# the voice's directory, which it replaces only once the voice is whole and,
# when a voice is there, only if the build looks sound (most recordings kept
# and saying their texts). A signal that ends this script ends the build too.
#
# Progress goes to standard output, one line per step, "N/M what"; what went
# wrong to standard error: each recording left out and why and, when units
# are still missing, the sentences of the script that would make them. Status 0 when the voice is made, 1 when it is not,
# 2 for a wrong command line.
#   -j THREADS    faire-voix's threads (default: the number of cores)
#   --table SONS  the sound table (default: the one the voices are cut for)
#   --remplacer   replace the voice even with a build that does not look sound
#   BUILD_DIR     where faire-voix was built (default: found beside this
#                 script, installed or in a build tree, or build/)
set -uo pipefail

ici=$(cd "$(dirname "$0")" && pwd)                       # as called: maybe a link in share/voxcat
racine=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd) # the source tree

usage() {
  echo "usage: make-voice.sh [-j FILS] [--table SONS] [--remplacer] ENREGISTREMENTS VOIX [CONSTRUCTION]" >&2
  exit 2
}

fils=$(nproc 2>/dev/null || echo 1)
table=()
remplacer=()
positionnels=()
while [ $# -gt 0 ]; do
  case $1 in
    -j)
      [ $# -ge 2 ] && [[ $2 =~ ^[1-9][0-9]?$ ]] || usage
      fils=$2
      shift 2
      ;;
    --table)
      [ $# -ge 2 ] || usage
      table=(--table "$2")
      shift 2
      ;;
    --remplacer)
      remplacer=(--remplacer)
      shift
      ;;
    -*) usage ;;
    *)
      positionnels+=("$1")
      shift
      ;;
  esac
done
[ ${#positionnels[@]} -ge 2 ] && [ ${#positionnels[@]} -le 3 ] || usage
enregistrements=${positionnels[0]}
voix=${positionnels[1]}

erreur() {
  echo "make-voice.sh: $*" >&2
  exit 1
}

# A name: among the user's voices, where the programs look for them (a
# relative XDG_DATA_HOME is to be ignored, as the XDG base directories say).
if [[ $voix != */* && $voix != . && $voix != .. ]]; then
  donnees=${XDG_DATA_HOME:-}
  if [[ $donnees != /* ]]; then
    [ -n "${HOME:-}" ] || erreur "pas de dossier personnel (HOME) où mettre la voix $voix"
    donnees=$HOME/.local/share
  fi
  voix=$donnees/voxcat/voix/$voix
fi
# A voice is chosen and listed by its directory's name, one line each.
[[ ${voix%/} != *[[:cntrl:]]* ]] || erreur "un nom de voix ne contient pas de caractère de contrôle (saut de ligne, tabulation…)"

# faire-voix: in the build named, beside this script (share/voxcat is next to
# bin when installed, to tools in a build tree), in the source's build/, on PATH.
if [ ${#positionnels[@]} -eq 3 ]; then
  candidats=("${positionnels[2]}/tools/faire-voix")
else
  candidats=("$ici/../../tools/faire-voix" "$ici/../../bin/faire-voix" "$racine/build/tools/faire-voix"
             "$(command -v faire-voix || true)")
fi
faire=
for f in "${candidats[@]}"; do
  if [ -n "$f" ] && [ -x "$f" ]; then
    faire=$f
    break
  fi
done
[ -n "$faire" ] || erreur "faire-voix introuvable (${candidats[0]}) : construisez-le (scripts/build.sh)"
[ -d "$enregistrements" ] || erreur "le dossier $enregistrements n'existe pas"

script=
for s in "$enregistrements/lecture.txt" "$ici/voix/lecture.txt" "$racine/voix/lecture.txt"; do
  if [ -f "$s" ]; then
    script=$s
    break
  fi
done
[ -n "$script" ] || erreur "pas de script de lecture (lecture.txt)"

travail=$(mktemp -d "${TMPDIR:-/tmp}/make-voice.XXXXXX") || erreur "pas de dossier temporaire"
trap 'rm -rf "$travail"' EXIT

# The transcript: "name: text" for every sentence that has a recording.
etapes=5
trouver() {  # the recording of a name, if any
  local e
  for e in wav flac ogg aiff au; do
    if [ -f "$enregistrements/$1.$e" ]; then
      echo "$1"
      return
    fi
  done
}
numero=0 lues=0 absentes=0
while IFS= read -r ligne || [ -n "$ligne" ]; do
  numero=$((numero + 1))
  ligne=${ligne%$'\r'}
  [ -n "${ligne//[[:space:]]/}" ] || continue
  nom=$(trouver "$(printf '%03d' "$numero")")
  [ -n "$nom" ] || nom=$(trouver "$numero")
  if [ -z "$nom" ]; then
    absentes=$((absentes + 1))
    echo "make-voice.sh: phrase $numero sans enregistrement, passée : $ligne" >&2
    continue
  fi
  printf '%s: %s\n' "$nom" "$ligne" >>"$travail/transcription.txt"
  lues=$((lues + 1))
done <"$script"
[ "$lues" -gt 0 ] || erreur "aucun enregistrement des phrases de $script dans $enregistrements"
# French counts 0 and 1 in the singular.
phrases="phrases enregistrées"
[ "$lues" -ge 2 ] || phrases="phrase enregistrée"
echo "1/$etapes transcription : $lues $phrases, $absentes sans enregistrement"

# faire-voix names each stage on a line of its own when its standard error is
# not a terminal: each becomes a step; its other lines (recordings left out
# and why, its failure) go on to standard error as they are.
etape() {
  local ligne
  while IFS= read -r ligne; do
    case $ligne in
      "faire-voix: alignement") echo "2/$etapes alignement des enregistrements sur leur texte" ;;
      "faire-voix: hauteur") echo "3/$etapes choix des unités, mises à une hauteur" ;;
      "faire-voix: encodage") echo "4/$etapes encodage des unités" ;;
      *) echo "$ligne" >&2 ;;
    esac
  done
}
# faire-voix runs in the background, its standard error read through a FIFO,
# so that the script waits on it and passes on a signal that ends the script:
# cancelling the script cancels the build, which then leaves nothing behind.
mkfifo "$travail/erreurs" || erreur "pas de tube dans $travail"
etape <"$travail/erreurs" &
lecteur=$!
"$faire" -j "$fils" "${table[@]}" "${remplacer[@]}" --script "$script" "$travail/transcription.txt" \
  "$enregistrements" "$voix" 2>"$travail/erreurs" >"$travail/bilan" &
constructeur=$!
arreter() {  # $1: the signal received
  trap - "$1"
  kill -TERM "$constructeur" 2>/dev/null
  wait "$constructeur" "$lecteur" 2>/dev/null
  rm -rf "$travail"
  trap - EXIT
  kill -"$1" $$
}
for s in TERM INT HUP; do
  trap "arreter $s" "$s"
done
wait "$constructeur"
etat=$?
wait "$lecteur"
[ "$etat" = 0 ] || erreur "la voix n'est pas faite ($voix reste tel qu'il était)"
echo "5/$etapes voix prête : $voix ($(cat "$travail/bilan"))"
