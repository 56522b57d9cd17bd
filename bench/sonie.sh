#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How loud the default voice speaks beside espeak-ng, in dire and through the
# speech service (bench/sonie.py says how it is measured). Builds dire and
# sd_voxcat in a Release build directory first.
# Usage: bench/sonie.sh [BUILD_DIR] [--phrases N]   (default: build)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$racine/build
if [ $# -ge 1 ] && [ "${1#-}" = "$1" ]; then
  construit=$(realpath -m "$1")
  shift
fi
if [ ! -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] || ! command -v parec >/dev/null ||
   ! command -v ffmpeg >/dev/null || ! /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
  "$racine/scripts/deps.sh" bench
fi
source "$racine/bench/release.sh"
preparerRelease "$construit"
cmake --build "$construit" -j2 --target dire sd_voxcat >/dev/null
exec /usr/bin/python3 -u "$racine/bench/sonie.py" "$construit" "$@"
