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
source "$racine/bench/release.sh"
preparerRelease "$construit"
cmake --build "$construit" -j2 --target sd_voxcat >/dev/null
exec /usr/bin/python3 -u "$racine/bench/service.py" "$construit/module/sd_voxcat" "$@"
