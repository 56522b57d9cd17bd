# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by voxcat-bench.sh and table.sh: installs the peers when missing,
# builds voxcat and the bench driver in a Release build directory, and lays
# out the shipped voice for a row of its own.
# Sets: racine, construit, options, voix.
racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construit=$racine/build
if [ $# -ge 1 ] && [ "${1#-}" = "$1" ]; then
  construit=$1
  shift
fi
options=("$@")

if ! command -v espeak-ng >/dev/null || ! command -v flite >/dev/null || [ ! -x /usr/bin/time ]; then
  "$racine/scripts/deps.sh" bench
fi
source "$racine/bench/release.sh"
preparerRelease "$construit"
cibles=(voxcat voxcat-bench)
aide=$(cmake --build "$construit" --target help)
grep -q 'wav-a-dp$' <<<"$aide" && cibles+=(wav-a-dp)
cmake --build "$construit" -j"$(nproc)" --target "${cibles[@]}" >/dev/null

voix=()
if [ -f "$racine/voix/espeak/espace.dp" ]; then
  dossierVoix=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-voix.XXXXXX")
  trap 'rm -rf "$dossierVoix"' EXIT
  "$racine/scripts/layout.sh" "$dossierVoix" "$construit" "${VOIX:-espeak}" >/dev/null
  voix=(--voice "$dossierVoix")
fi
