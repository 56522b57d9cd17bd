#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a fresh root, as root: installs the package with apt-get, which must
# bring in its run-time dependencies by itself, then speaks with it: the
# programs on the PATH with their man pages, voxcat-layout and voxcat, dire,
# pupitre from its desktop entry, and spd-say through the speech-dispatcher
# module (service_parole.sh, beside this script); then purges it, which must
# leave nothing. scripts/package-check.sh runs it.
# Usage: installation.sh PACKAGE.deb
set -euo pipefail
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
paquet=$(realpath "$1")
ici=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
cd "$travail"

# A RIFF file of more than 10,000 bytes: some speech, not an empty render.
son() {
  [ "$(head -c 4 "$1")" = RIFF ] && [ "$(stat -c %s "$1")" -gt 10000 ] ||
    { echo "FAIL: $1 is no sound of some length"; exit 1; }
}

apt-get update -qq
echo "== apt-get install ./$(basename "$paquet")"
apt-get install -y -qq "$paquet" >/dev/null

echo "== the programs and their man pages"
programmes="voxcat dp-a-dpa dpa-a-dp wav-a-dp dp-a-wav dire voxcat-layout pupitre"
[ -x /usr/bin/epeler ] && programmes="$programmes epeler"
for p in $programmes; do
  [ "$(command -v "$p")" = "/usr/bin/$p" ] || { echo "FAIL: no $p on the PATH"; exit 1; }
  [ -f "/usr/share/man/man1/$p.1.gz" ] || { echo "FAIL: no man page for $p"; exit 1; }
done

echo "== voxcat-layout, then voxcat"
voxcat-layout parole
(cd parole && temps/voxcat temps/vocal.txt >/dev/null)
son parole/rendu1.wav

echo "== dire"
echo "Bonjour à tous, le paquet est installé." | dire -o bonjour.wav
son bonjour.wav

echo "== pupitre from its desktop entry (offscreen, stopped after 5 s)"
commande=$(sed -n 's/^Exec=//p' /usr/share/applications/voxcat-pupitre.desktop)
statut=0
QT_QPA_PLATFORM=offscreen timeout 5 "$commande" || statut=$?
[ "$statut" -eq 124 ] || { echo "FAIL: pupitre ended with $statut, not stopped while running"; exit 1; }
[ -x "$HOME/.local/share/voxcat/parole/temps/voxcat" ] || { echo "FAIL: pupitre laid out no working directory"; exit 1; }

echo "== spd-say through the module"
apt-get install -y -qq --no-install-recommends speech-dispatcher pulseaudio pulseaudio-utils sox >/dev/null
"$ici/service_parole.sh"

echo "== apt-get purge voxcat"
apt-get purge -y -qq voxcat >/dev/null
for f in /usr/bin/dire /usr/share/voxcat /etc/speech-dispatcher/modules/voxcat.conf \
         /usr/lib/speech-dispatcher-modules/sd_voxcat; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || { echo "FAIL: $f left after purge"; exit 1; }
done
echo "installed, spoke and purged: $(basename "$paquet")"
