#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-process speed and peak memory of voxcat, against espeak-ng -w and
# flite -voice kal16 on the same text, with the targets met or missed.
# Usage: bench/voxcat-bench.sh [BUILD_DIR] [--runs N]   (BUILD_DIR defaults to build)
set -euo pipefail
source "$(dirname "$0")/commun.sh"
"$construit/bench/voxcat-bench" "${voix[@]}" "${options[@]}" "$construit/engine/voxcat"
