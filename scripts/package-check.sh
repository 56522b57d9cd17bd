#!/usr/bin/env bash
# Installs the package with apt-get in a fresh minimal Debian 12 root, which
# must bring in its run-time dependencies by itself, then speaks there: the
# programs on the PATH, voxcat-layout and voxcat, dire, pupitre from its
# desktop entry, and spd-say through the speech-dispatcher module (with its own
# PulseAudio null sink); then purges it, which must leave nothing. Slow
# (package downloads, about 10 minutes): not for CI. Run as root.
#
# Usage: scripts/package-check.sh [PACKAGE.deb]   (default: the newest in dist/)
# The pristine root is the one scripts/fresh-check.sh keeps in its cache.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
paquet=${1:-$(ls -t "$racine"/dist/voxcat_*.deb 2>/dev/null | head -n1)}
[ -f "$paquet" ] || { echo "package-check.sh: no package (run scripts/package.sh)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "package-check.sh: run as root (chroot)" >&2; exit 2; }

"$racine/scripts/fresh-check.sh" --root-only
pristine=${VOXCAT_FRESH_CACHE:-$HOME/.cache/voxcat}/bookworm-minbase.tar

travail=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-paquet.XXXXXX")
trap 'rm -rf "$travail"' EXIT
r=$travail/r
mkdir "$r"
tar -C "$r" -xf "$pristine"
cp -L /etc/resolv.conf "$r/etc/resolv.conf"
cp "$paquet" "$r/root/"
cp "$racine/tests/paquet/service_parole.sh" "$r/root/"
echo "Installing $(basename "$paquet") in a fresh root ($travail)"

set +e
unshare --mount --pid --fork --propagation private -- bash -c '
  set -e
  r=$1
  mount -t proc proc "$r/proc"
  mount --rbind /dev "$r/dev"
  mount -t sysfs sysfs "$r/sys"
  mount -t tmpfs tmpfs "$r/tmp"
  exec chroot "$r" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "
      cd /root
      export DEBIAN_FRONTEND=noninteractive
      apt-get update -qq
      echo \"== apt-get install ./$(basename "$2")\"
      apt-get install -y -qq ./$(basename "$2") >/dev/null
      echo \"== the programs and their man pages\"
      programmes=\"voxcat dp-a-dpa dpa-a-dp wav-a-dp dp-a-wav dire voxcat-layout pupitre\"
      [ -x /usr/bin/epeler ] && programmes=\"\$programmes epeler\"
      for p in \$programmes; do
        [ \"\$(command -v \$p)\" = /usr/bin/\$p ] || { echo \"no \$p on the PATH\"; exit 1; }
        [ -f /usr/share/man/man1/\$p.1.gz ] || { echo \"no man page for \$p\"; exit 1; }
      done
      echo \"== voxcat-layout, then voxcat\"
      voxcat-layout parole
      (cd parole && temps/voxcat temps/vocal.txt > /dev/null)
      [ \"\$(head -c 4 parole/rendu1.wav)\" = RIFF ] && [ \$(stat -c %s parole/rendu1.wav) -gt 10000 ]
      echo \"== dire\"
      echo \"Bonjour à tous, le paquet est installé.\" | dire -o bonjour.wav
      [ \"\$(head -c 4 bonjour.wav)\" = RIFF ] && [ \$(stat -c %s bonjour.wav) -gt 10000 ]
      echo \"== pupitre from its desktop entry (offscreen, stopped after 5 s)\"
      commande=\$(sed -n \"s/^Exec=//p\" /usr/share/applications/voxcat-pupitre.desktop)
      statut=0; QT_QPA_PLATFORM=offscreen timeout 5 \$commande || statut=\$?
      [ \$statut -eq 124 ] || { echo \"pupitre ended with \$statut\"; exit 1; }
      [ -x /root/.local/share/voxcat/parole/temps/voxcat ]
      echo \"== spd-say through the module\"
      apt-get install -y -qq --no-install-recommends speech-dispatcher pulseaudio pulseaudio-utils sox >/dev/null
      ./service_parole.sh
      echo \"== apt-get purge voxcat\"
      apt-get purge -y -qq voxcat >/dev/null
      for f in /usr/bin/dire /usr/share/voxcat /etc/speech-dispatcher/modules/voxcat.conf \\
               /usr/lib/speech-dispatcher-modules/sd_voxcat; do
        [ ! -e \$f ] && [ ! -L \$f ] || { echo \"\$f left after purge\"; exit 1; }
      done
    "
' verif "$r" "$paquet" 2>&1 | tee "$travail.log"
statut=${PIPESTATUS[0]}
set -e
if [ "$statut" -eq 0 ]; then
  echo "package-check: installed and spoke in a fresh bookworm root (log: $travail.log)"
else
  echo "package-check: FAILED with status $statut (log: $travail.log)" >&2
fi
exit "$statut"
