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
if [ ! -f "$construit/CMakeCache.txt" ]; then
  cmake -S "$racine" -B "$construit" -DCMAKE_BUILD_TYPE=Release -DVOXCAT_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
fi
# Figures from a debug or sanitizer build would mean nothing (an empty type builds Release).
if ! grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Release)?$' "$construit/CMakeCache.txt" ||
   grep -q '^VOXCAT_SANITIZE:BOOL=ON$' "$construit/CMakeCache.txt"; then
  echo "$construit is not a plain Release build; give another build directory" >&2
  exit 1
fi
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
