# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by fresh-check.sh and package-check.sh (sourced, not run): a fresh
# minimal Debian 12 root to try the project in, as a new machine has it.
#
# The pristine root (debootstrap --variant=minbase bookworm) is kept as a
# tarball in $VOXCAT_FRESH_CACHE (default ~/.cache/voxcat) and reused; each
# check unpacks a new copy, so no run sees another's packages (the downloaded
# .deb files are kept in $VOXCAT_FRESH_CACHE/apt, only to save downloads).
# Mounts are made in a private mount and PID namespace: they, and every
# process left running inside, go away with it, whatever way the check ends.
#
# Functions: racine_outils NAME, racine_pristine, racine_neuve PREFIX,
# racine_lancer COMMANDS. Sets: cache, pristine; racine_neuve sets travail
# (the temporary directory, removed on exit) and r (the root inside it).

cache=${VOXCAT_FRESH_CACHE:-$HOME/.cache/voxcat}
pristine=$cache/bookworm-minbase.tar

# racine_outils NAME: stops with status 2 unless run as root with the tools
# a root needs; NAME is the calling script's, for its messages.
racine_outils() {
  [ "$(id -u)" -eq 0 ] || { echo "$1: run as root (debootstrap, chroot)" >&2; exit 2; }
  local outil
  for outil in debootstrap unshare chroot tar; do
    command -v "$outil" >/dev/null || { echo "$1: needs $outil (apt-get install debootstrap)" >&2; exit 2; }
  done
}

# The Debian mirror this machine uses (one-line or deb822 sources), so the
# fresh root downloads from the same place.
racine_miroir() {
  local f u
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    u=$(sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+bookworm[[:space:]].*/\2/p;
                 s/^URIs:[[:space:]]*([^[:space:]]+\/debian)\/?[[:space:]]*$/\1/p' "$f" | head -n1)
    [ -n "$u" ] && { echo "$u"; return; }
  done
  echo http://deb.debian.org/debian
}

# racine_pristine: makes the cached pristine root when it is missing.
racine_pristine() {
  [ -f "$pristine" ] && return 0
  local m construction securite
  m=$(racine_miroir)
  mkdir -p "$cache"
  construction=$(mktemp -d "$cache/racine.XXXXXX")
  echo "Making a minimal bookworm root from $m (a few minutes)..."
  if ! debootstrap --variant=minbase bookworm "$construction/r" "$m" >"$construction/debootstrap.log" 2>&1; then
    tail -n 20 "$construction/debootstrap.log" >&2
    rm -rf "$construction"
    exit 1
  fi
  # What a fresh install has: the release, its updates and the security archive.
  securite=${m%/debian}/debian-security
  [ "$m" = "${m%/debian}" ] && securite=http://deb.debian.org/debian-security
  cat >"$construction/r/etc/apt/sources.list" <<EOF
deb $m bookworm main
deb $m bookworm-updates main
deb $securite bookworm-security main
EOF
  rm -rf "$construction/r/var/cache/apt/archives/"*.deb
  tar -C "$construction/r" -cf "$pristine.part" .
  mv "$pristine.part" "$pristine"
  rm -rf "$construction"
  echo "Pristine root: $pristine"
}

# racine_neuve PREFIX: a new copy of the pristine root in a temporary
# directory named PREFIX.XXXXXX under TMPDIR, removed when the script ends.
racine_neuve() {
  racine_pristine
  mkdir -p "$cache/apt/partial"
  travail=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap 'rm -rf "$travail"' EXIT
  r=$travail/r
  mkdir "$r"
  tar -C "$r" -xf "$pristine"
  cp -L /etc/resolv.conf "$r/etc/resolv.conf"
  # The host's name, as an installed system knows its own (sudo looks it up).
  printf '127.0.1.1\t%s\n' "$(hostname)" >>"$r/etc/hosts"
}

# racine_lancer COMMANDS: runs COMMANDS with bash -euo pipefail as root in
# the root $r, with a clean environment like a root login's; its status is
# theirs. Output goes to standard output, and to $travail.log.
racine_lancer() {
  local statut
  set +e
  unshare --mount --pid --fork --propagation private -- bash -c '
    set -e
    r=$1
    mount -t proc proc "$r/proc"
    mount --rbind /dev "$r/dev"
    mount -t sysfs sysfs "$r/sys"
    mount -t tmpfs tmpfs "$r/tmp"
    mount --bind "$3" "$r/var/cache/apt/archives"
    exec chroot "$r" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -euo pipefail -c "$2"
  ' racine "$r" "$1" "$cache/apt" 2>&1 | tee "$travail.log"
  statut=${PIPESTATUS[0]}
  set -e
  return "$statut"
}
