#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the packages with apt-get in a fresh minimal Debian 12 root and
# speaks there (tests/paquet/installation.sh: the library's packages alone,
# a C program built on pkg-config voxcat and the Python module, then voxcat
# with the programs, voxcat-layout and voxcat, dire, pupitre from its
# desktop entry, spd-say through the module), then purges them. Slow
# (package downloads, about 10 minutes): not for CI. Run as root.
#
# Usage: scripts/package-check.sh [PACKAGE.deb...]
#   (default: from dist/, the newest voxcat_*.deb and every package of its version)
# The root itself: scripts/fresh-root.sh, the same as scripts/fresh-check.sh's.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=fresh-root.sh
. "$racine/scripts/fresh-root.sh"

paquets=()
if [ $# -gt 0 ]; then
  for p in "$@"; do
    [ -f "$p" ] || { echo "package-check.sh: no package $p" >&2; exit 2; }
    paquets+=("$p")
  done
else
  voxcat=$(ls -t "$racine"/dist/voxcat_*.deb 2>/dev/null | head -n1) || true
  [ -n "$voxcat" ] || { echo "package-check.sh: no package in $racine/dist (make them with scripts/package.sh)" >&2; exit 2; }
  # dist/ keeps the packages of earlier versions: only those of voxcat's.
  version=$(dpkg-deb -f "$voxcat" Version)
  for p in "$racine"/dist/*_"$version"_*.deb; do paquets+=("$p"); done
fi
racine_outils package-check.sh
racine_neuve voxcat-paquet

mkdir "$r/root/essai" "$r/root/essai/paquets"
cp "${paquets[@]}" "$r/root/essai/paquets/"
cp "$racine/tests/paquet/installation.sh" "$racine/tests/paquet/service_parole.sh" "$r/root/essai/"
echo "Installing $(cd "$r/root/essai/paquets" && echo *.deb) in a fresh root ($travail)"

statut=0
racine_lancer "/root/essai/installation.sh /root/essai/paquets/*.deb" || statut=$?
if [ "$statut" -eq 0 ]; then
  echo "package-check: installed and spoke in a fresh bookworm root (log: $travail.log)"
else
  echo "package-check: FAILED with status $statut (log: $travail.log)" >&2
fi
exit "$statut"
