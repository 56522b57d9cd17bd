#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# voxcat through speech-dispatcher, beside espeak-ng's module: first sound,
# stop, speed and 1,000 cancelled messages (bench/service.py says what each
# figure is). Builds sd_voxcat in a Release build directory first.
# Usage: bench/service.sh [BUILD_DIR] [--runs N] [--messages N]   (default: build)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$racine/build
if [ $# -ge 1 ] && [ "${1#-}" = "$1" ]; then
  construit=$(realpath -m "$1")
  shift
fi
if [ ! -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] || ! command -v parec >/dev/null ||
   ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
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
cmake --build "$construit" -j2 --target sd_voxcat >/dev/null
exec /usr/bin/python3 -u "$racine/bench/service.py" "$construit/module/sd_voxcat" "$@"
