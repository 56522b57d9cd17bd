#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a launcher test in a real X server of its own whose fonts are at DPI
# dots per inch (96 is 100 %, 144 is 150 %, 192 is 200 %), on a screen large
# enough for every window at 200 %.
# Usage: sous_xvfb.sh DPI PROGRAM [ARGUMENT...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 DPI PROGRAM [ARGUMENT...]" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (scripts/deps.sh test)" >&2; exit 1; }
dpi=$1
shift
# GARDER_BIBLIOTHEQUES (set by the test's build): a library preloaded so that
# no plugin is unloaded before LeakSanitizer's exit check, behind the
# sanitizer's own runtime when the program loads it (it must come first).
precharge=""
if [ -n "${GARDER_BIBLIOTHEQUES:-}" ]; then
  asan=$(ldd "$1" | awk '$1 ~ /^libasan/ { print $3 }')
  precharge="${asan:+$asan }$GARDER_BIBLIOTHEQUES"
fi
QT_QPA_PLATFORM=xcb QT_FONT_DPI=$dpi exec xvfb-run -a -s "-screen 0 2560x1600x24 -dpi $dpi" \
  env LD_PRELOAD="$precharge" "$@"
