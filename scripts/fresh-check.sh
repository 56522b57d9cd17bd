#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the README's two commands (scripts/speak.sh, then scripts/test.sh) in a
# fresh minimal Debian 12 root, on a clean clone of a branch, as a new user
# runs them: an ordinary account that may use sudo, in its home directory. It
# catches what our own machines have installed that deps.sh does not install,
# and what only goes wrong when the tests do not run as root. Slow (package
# downloads, two builds, fuzzing): not for CI. Run as root.
#
# Usage: scripts/fresh-check.sh [--root-only | --speak-only] [--as-root] [REF]   (REF defaults to main)
#   --root-only   only make the cached pristine root, then stop
#   --speak-only  run scripts/speak.sh alone (the quicker check)
#   --as-root     run the commands as root instead of the new user
# The root itself: scripts/fresh-root.sh.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=fresh-root.sh
. "$racine/scripts/fresh-root.sh"

seulement_racine=0 en_root=0
commandes='echo "== scripts/speak.sh"; scripts/speak.sh; echo "== scripts/test.sh"; scripts/test.sh'
while [ $# -gt 0 ]; do
  case "$1" in
    --root-only) seulement_racine=1 ;;
    --speak-only) commandes='echo "== scripts/speak.sh"; scripts/speak.sh' ;;
    --as-root) en_root=1 ;;
    -*) echo "usage: $0 [--root-only | --speak-only] [--as-root] [REF]" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
ref=${1:-main}

racine_outils fresh-check.sh
command -v git >/dev/null || { echo "fresh-check.sh: needs git" >&2; exit 2; }
racine_pristine
((seulement_racine)) && exit 0
racine_neuve voxcat-fresh

# A clean clone: only what is committed on REF, nothing from a build tree.
git clone -q --no-local --branch "$ref" "$racine" "$r/root/voxcat"
echo "Checking $(git -C "$r/root/voxcat" log -1 --format='%h %s') in a fresh root ($travail)"

if ((en_root)); then
  dedans="cd /root/voxcat; $commandes"
else
  # The new user: an account of its own with sudo (deps.sh installs through
  # it), the clone in its home, a login's environment and no sound server,
  # session bus or runtime directory made for it.
  dedans="
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends sudo >/dev/null
    useradd --create-home --shell /bin/bash essai
    echo 'essai ALL=(ALL) NOPASSWD:ALL' >/etc/sudoers.d/essai
    mv /root/voxcat /home/essai/voxcat
    chown -R essai:essai /home/essai/voxcat
    echo '== as essai, a new user with sudo'
    exec su --login essai --whitelist-environment=LANG,TERM -c 'set -e; cd voxcat; $commandes'
  "
fi

statut=0
racine_lancer "$dedans" || statut=$?
if [ "$statut" -eq 0 ]; then
  echo "fresh-check: passed in a fresh bookworm root (log: $travail.log)"
else
  echo "fresh-check: FAILED with status $statut (log: $travail.log)" >&2
fi
exit "$statut"
