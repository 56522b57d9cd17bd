#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test; then builds again with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests once more.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"

scripts/deps.sh test
scripts/build.sh build -DBUILD_TESTING=ON  # the build directory may come from speak.sh, which turns them off
(cd build && ctest --output-on-failure -j2)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOXCAT_SANITIZE=ON -DBUILD_TESTING=ON
(cd build-asan && ctest --output-on-failure -j2)

# A short fuzzing run of every harness, replaying the kept crash inputs first.
scripts/fuzz.sh --short
