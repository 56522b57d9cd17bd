#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The performance table, in markdown, every figure measured in this one run:
# voxcat against its peers and against a plain copy, growth, peak memory, and
# wav-a-dp when it is built.
# Usage: bench/table.sh [BUILD_DIR] [--runs N]   (BUILD_DIR defaults to build)
set -euo pipefail
source "$(dirname "$0")/commun.sh"
encodeur=()
[ -x "$construit/tools/wav-a-dp" ] && encodeur=(--wav-a-dp "$construit/tools/wav-a-dp")
"$construit/bench/voxcat-bench" "${voix[@]}" --table "${encodeur[@]}" "${options[@]}" "$construit/engine/voxcat"
