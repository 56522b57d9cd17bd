#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prepares a working directory for voxcat and pupitre from the tree: the unit
# files at its root, temps/voxcat and a sample temps/vocal.txt (an existing text
# is kept). The work is voxcat-layout's, the same program the package installs.
# Usage: scripts/layout.sh DIR [BUILD_DIR] [VOICE]   (VOICE: a name or a directory;
# default: the default voice)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 DIR [BUILD_DIR] [VOICE]" >&2; exit 2; }
construit=${2:-$racine/build}
voix=()
[ $# -ge 3 ] && voix=(--voix "$3")

[ -x "$construit/engine/voxcat" ] && [ -x "$construit/tools/voxcat-layout" ] ||
  { echo "layout.sh: no voxcat or voxcat-layout in $construit (run scripts/build.sh)" >&2; exit 1; }
exec "$construit/tools/voxcat-layout" "${voix[@]}" --moteur "$construit/engine/voxcat" "$1"
