#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the project into a build directory (default: build).
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake options...]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=${1:-$racine/build}
shift || true
cmake -S "$racine" -B "$dossier" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dossier" -j"$(nproc)"
