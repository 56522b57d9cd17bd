#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside a fresh root, as root: installs the packages with apt-get, which must
# bring in their run-time dependencies by themselves, then speaks with them.
# First the library's alone (libvoxcat1, libvoxcat-dev, python3-voxcat and
# the voices of voxcat-data), which must not bring in voxcat nor Qt: a C
# program built with pkg-config voxcat and the Python module each say a
# sentence with a voice by name. Then voxcat: the programs on the PATH with
# their man pages, voxcat-layout and voxcat, dire, pupitre from its desktop
# entry, and spd-say through the speech-dispatcher module (service_parole.sh,
# beside this script). Then purges them all, which must leave nothing.
# scripts/package-check.sh runs it.
# Usage: installation.sh PACKAGE.deb...   (voxcat, voxcat-data, libvoxcat1, libvoxcat-dev, python3-voxcat)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PACKAGE.deb..." >&2; exit 2; }
declare -A paquet
for f in "$@"; do
  [ -f "$f" ] || { echo "$0: no package $f" >&2; exit 2; }
  paquet[$(dpkg-deb -f "$f" Package)]=$(realpath "$f")
done
for nom in voxcat voxcat-data libvoxcat1 libvoxcat-dev python3-voxcat; do
  [ -n "${paquet[$nom]:-}" ] || { echo "$0: no $nom among the packages" >&2; exit 2; }
done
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
bibliotheque=("${paquet[libvoxcat1]}" "${paquet[libvoxcat-dev]}" "${paquet[python3-voxcat]}" "${paquet[voxcat-data]}")
echo "== apt-get install the library alone:" "${bibliotheque[@]##*/}"
# A compiler and pkg-config for the program built on the library.
apt-get install -y -qq --no-install-recommends gcc libc6-dev pkg-config >/dev/null
apt-get install -y -qq "${bibliotheque[@]}" >/dev/null
installes=$(dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | sed -n 's/^ii  *//p')
! grep -qx voxcat <<<"$installes" || { echo "FAIL: the library brought in voxcat"; exit 1; }
! grep -q '^libqt' <<<"$installes" || { echo "FAIL: the library brought in Qt: $(grep '^libqt' <<<"$installes" | xargs)"; exit 1; }

echo "== a C program built with pkg-config voxcat says a sentence with the voice naturelle"
cat >parle.c <<'FIN'
#include <voxcat/voxcat.h>
static int son(const int16_t *s, size_t n, void *d) { (void)s; *(size_t *)d += n; return 1; }
int main(void) {
    size_t n = 0; voxcat_voix *v = voxcat_ouvrir("naturelle", NULL);
    return !v || voxcat_dire(v, "Bonjour à tous.", son, NULL, &n) != 0 || n < 1000;
}
FIN
# shellcheck disable=SC2046  # pkg-config's words are the compiler's options
cc -Wall -Werror parle.c $(pkg-config --cflags --libs voxcat) -o parle
./parle || { echo "FAIL: the C program ended with $?"; exit 1; }
grep -q 'libvoxcat\.so\.1 => /' <<<"$(ldd parle)" || { echo "FAIL: parle does not run on the installed libvoxcat.so.1"; exit 1; }

echo "== the Python module says a sentence with the voice naturelle, with its words"
python3 -c 'import voxcat; p = voxcat.dire("Bonjour à tous.", voix="naturelle"); assert len(p.echantillons) > 1000 and p.mots, p.mots'
python3 -c 'import voxcat; v = voxcat.voix_disponibles(); assert {"naturelle", "espeak"} <= set(v), v'

echo "== apt-get install ./*.deb, voxcat with them"
apt-get install -y -qq "${paquet[@]}" >/dev/null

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
# python3-speechd: capitals sent as Orca sends them.
apt-get install -y -qq --no-install-recommends speech-dispatcher pulseaudio pulseaudio-utils sox python3-speechd >/dev/null
"$ici/service_parole.sh"

echo "== apt-get purge" "${!paquet[@]}"
apt-get purge -y -qq "${!paquet[@]}" >/dev/null
triplet=$(gcc -print-multiarch)
for f in /usr/bin/dire /usr/share/voxcat /etc/speech-dispatcher/modules/voxcat.conf \
         /usr/lib/speech-dispatcher-modules/sd_voxcat /usr/lib/"$triplet"/libvoxcat.so.1 /usr/include/voxcat \
         /usr/lib/"$triplet"/pkgconfig/voxcat.pc /usr/lib/python3/dist-packages/voxcat.py \
         /usr/lib/python3/dist-packages/__pycache__/voxcat.*; do
  [ ! -e "$f" ] && [ ! -L "$f" ] || { echo "FAIL: $f left after purge"; exit 1; }
done
echo "installed, spoke and purged:" "${paquet[@]##*/}"
