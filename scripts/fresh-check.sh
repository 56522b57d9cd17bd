#!/usr/bin/env bash
# Runs the README's two commands (scripts/speak.sh, then scripts/test.sh) in a
# fresh minimal Debian 12 root, on a clean clone of a branch, to catch anything
# our own machines have installed that deps.sh does not install. Slow (package
# downloads, two builds, fuzzing): not for CI. Run as root.
#
# Usage: scripts/fresh-check.sh [--root-only | --speak-only] [REF]   (REF defaults to main)
#   --root-only   only make the cached pristine root, then stop
#   --speak-only  run scripts/speak.sh alone (the quicker check)
#
# The pristine root (debootstrap --variant=minbase bookworm) is kept as a
# tarball in $VOXCAT_FRESH_CACHE (default ~/.cache/voxcat) and reused; each
# check unpacks a new copy, so no run sees another's packages (the downloaded
# .deb files are kept in $VOXCAT_FRESH_CACHE/apt, only to save downloads). Mounts are made
# in a private mount and PID namespace: they, and every process left running
# inside, go away with it, whatever way the check ends.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)

seulement_racine=0
commandes='echo "== scripts/speak.sh"; scripts/speak.sh; echo "== scripts/test.sh"; scripts/test.sh'
case "${1:-}" in
  --root-only) seulement_racine=1; shift ;;
  --speak-only) commandes='echo "== scripts/speak.sh"; scripts/speak.sh'; shift ;;
esac
ref=${1:-main}

[ "$(id -u)" -eq 0 ] || { echo "fresh-check.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
for outil in debootstrap unshare chroot git tar; do
  command -v "$outil" >/dev/null || { echo "fresh-check.sh: needs $outil" >&2; exit 2; }
done

cache=${VOXCAT_FRESH_CACHE:-$HOME/.cache/voxcat}
pristine=$cache/bookworm-minbase.tar

# The Debian mirror this machine uses (one-line or deb822 sources), so the
# fresh root downloads from the same place.
miroir() {
  local f u
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    u=$(sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+bookworm[[:space:]].*/\2/p;
                 s/^URIs:[[:space:]]*([^[:space:]]+\/debian)\/?[[:space:]]*$/\1/p' "$f" | head -n1)
    [ -n "$u" ] && { echo "$u"; return; }
  done
  echo http://deb.debian.org/debian
}

if [ ! -f "$pristine" ]; then
  m=$(miroir)
  mkdir -p "$cache"
  construction=$(mktemp -d "$cache/racine.XXXXXX")
  trap 'rm -rf "$construction"' EXIT
  echo "Making a minimal bookworm root from $m (a few minutes)..."
  debootstrap --variant=minbase bookworm "$construction/r" "$m" > "$construction/debootstrap.log" 2>&1 \
    || { tail -n 20 "$construction/debootstrap.log" >&2; exit 1; }
  # What a fresh install has: the release, its updates and the security archive.
  securite=${m%/debian}/debian-security
  [ "$m" = "${m%/debian}" ] && securite=http://deb.debian.org/debian-security
  cat > "$construction/r/etc/apt/sources.list" <<EOF
deb $m bookworm main
deb $m bookworm-updates main
deb $securite bookworm-security main
EOF
  rm -rf "$construction/r/var/cache/apt/archives/"*.deb
  tar -C "$construction/r" -cf "$pristine.part" .
  mv "$pristine.part" "$pristine"
  rm -rf "$construction"
  trap - EXIT
  echo "Pristine root: $pristine"
fi
((seulement_racine)) && exit 0

mkdir -p "$cache/apt/partial"
travail=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-fresh.XXXXXX")
trap 'rm -rf "$travail"' EXIT
r=$travail/r
mkdir "$r"
tar -C "$r" -xf "$pristine"
cp -L /etc/resolv.conf "$r/etc/resolv.conf"

# A clean clone: only what is committed on REF, nothing from a build tree.
git clone -q --no-local --branch "$ref" "$racine" "$r/root/voxcat"
echo "Checking $(git -C "$r/root/voxcat" log -1 --format='%h %s') in a fresh root ($travail)"

# Inside: private mounts (gone with the namespace), a clean environment like a
# root login's, then both README commands in order.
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
    bash -c "set -e; cd /root/voxcat; $2"
' verif "$r" "$commandes" "$cache/apt" 2>&1 | tee "$travail.log"
statut=${PIPESTATUS[0]}
set -e
if [ "$statut" -eq 0 ]; then
  echo "fresh-check: passed in a fresh bookworm root (log: $travail.log)"
else
  echo "fresh-check: FAILED with status $statut (log: $travail.log)" >&2
fi
exit "$statut"
