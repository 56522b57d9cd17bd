# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: preparerRelease DIR configures DIR as a
# Release build without the launcher and the tests when it holds no build yet,
# and ends the script when it holds any other build.
preparerRelease() {
  local construit=$1 racine
  racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ ! -f "$construit/CMakeCache.txt" ]; then
    cmake -S "$racine" -B "$construit" -DCMAKE_BUILD_TYPE=Release -DVOXCAT_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
  fi
  # Figures from a debug or sanitizer build would mean nothing (an empty type builds Release).
  if ! grep -Eq '^CMAKE_BUILD_TYPE:STRING=(Release)?$' "$construit/CMakeCache.txt" ||
     grep -q '^VOXCAT_SANITIZE:BOOL=ON$' "$construit/CMakeCache.txt"; then
    echo "$construit is not a plain Release build; give another build directory" >&2
    exit 1
  fi
}
