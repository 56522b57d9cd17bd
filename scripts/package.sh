#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages in Release, writes dist/voxcat_VERSION_ARCH.deb
# (and voxcat-data, libvoxcat1, libvoxcat-dev, python3-voxcat beside it)
# and has lintian review them (any error fails the run).
# Usage: scripts/package.sh [BUILD_DIR]   (default: build-package)
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs (else one a core).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=${1:-$racine/build-package}

"$racine/scripts/deps.sh" build package
# Debian's hardening flags, all of them, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$racine" -B "$construit" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$construit" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
rm -f "$construit"/*.deb
(cd "$construit" && cpack -G DEB >/dev/null)
# voxcat, its voices in voxcat-data, and the library's packages: libvoxcat1, libvoxcat-dev, python3-voxcat.
paquets=$(cd "$construit" && ls -- *.deb)
mkdir -p "$racine/dist"
for p in $paquets; do cp "$construit/$p" "$racine/dist/$p"; done
(cd "$racine/dist" && lintian --fail-on error $paquets)
for p in $paquets; do echo "Package: dist/$p"; done
