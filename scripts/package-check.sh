#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the package with apt-get in a fresh minimal Debian 12 root and
# speaks there (tests/paquet/installation.sh: the programs, voxcat-layout and
# voxcat, dire, pupitre from its desktop entry, spd-say through the module),
# then purges it. Slow (package downloads, about 10 minutes): not for CI.
# Run as root.
#
# Usage: scripts/package-check.sh [PACKAGE.deb]   (default: the newest in dist/)
# The root itself: scripts/fresh-root.sh, the same as scripts/fresh-check.sh's.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=fresh-root.sh
. "$racine/scripts/fresh-root.sh"

[ $# -le 1 ] || { echo "usage: $0 [PACKAGE.deb]" >&2; exit 2; }
if [ $# -eq 1 ]; then
  paquet=$1
  [ -f "$paquet" ] || { echo "package-check.sh: no package $paquet" >&2; exit 2; }
else
  paquet=$(ls -t "$racine"/dist/voxcat_*.deb 2>/dev/null | head -n1) || true
  [ -n "$paquet" ] || { echo "package-check.sh: no package in $racine/dist (make one with scripts/package.sh)" >&2; exit 2; }
fi
racine_outils package-check.sh
racine_neuve voxcat-paquet

mkdir "$r/root/essai"
cp "$paquet" "$r/root/essai/"
cp "$racine/tests/paquet/installation.sh" "$racine/tests/paquet/service_parole.sh" "$r/root/essai/"
echo "Installing $(basename "$paquet") in a fresh root ($travail)"

statut=0
racine_lancer "/root/essai/installation.sh '/root/essai/$(basename "$paquet")'" || statut=$?
if [ "$statut" -eq 0 ]; then
  echo "package-check: installed and spoke in a fresh bookworm root (log: $travail.log)"
else
  echo "package-check: FAILED with status $statut (log: $travail.log)" >&2
fi
exit "$statut"
