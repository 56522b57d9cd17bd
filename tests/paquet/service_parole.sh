#!/usr/bin/env bash
# speech-dispatcher, with voxcat's output module, speaks a sentence asked by
# spd-say into a PulseAudio null sink; what the sink's monitor records must be
# sound. Everything runs in a private runtime directory (its own PulseAudio,
# its own speech-dispatcher socket), with no session bus, as CI does.
# Usage: service_parole.sh DIRE_DIR [MODULE.conf]
#   DIRE_DIR     the directory holding the dire the module runs
#   MODULE.conf  the module's configuration (paquet/voxcat.conf), tried in a
#                private configuration; without it, speech-dispatcher runs with
#                the installed configuration and modules, as the package left them
set -euo pipefail
[ $# -eq 1 ] || [ $# -eq 2 ] || { echo "usage: $0 DIRE_DIR [MODULE.conf]" >&2; exit 2; }
dire_dir=$(realpath "$1")
conf=${2:+$(realpath "$2")}
generique=/usr/lib/speech-dispatcher-modules/sd_generic
for outil in pulseaudio pactl parecord speech-dispatcher spd-say sox; do
  command -v "$outil" >/dev/null || { echo "$0: $outil is missing (scripts/deps.sh test)" >&2; exit 1; }
done
[ -x "$generique" ] || { echo "$0: no $generique (scripts/deps.sh test)" >&2; exit 1; }
[ -x "$dire_dir/dire" ] || { echo "$0: no dire in $dire_dir" >&2; exit 1; }

t=$(mktemp -d "${TMPDIR:-/tmp}/service-parole.XXXXXX")
pids=()
fin() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$t"
}
trap fin EXIT
echec() {
  echo "FAIL: $*" >&2
  for f in "$t"/pulse.log "$t"/speechd.log "$t"/log/*; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  exit 1
}
attendre() {  # attendre SECONDS COMMAND...: until the command succeeds
  local fin_=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do ((SECONDS < fin_)) || return 1; sleep 0.2; done
}

mkdir -m 700 "$t/run"
export HOME=$t XDG_RUNTIME_DIR=$t/run PULSE_RUNTIME_PATH=$t/run/pulse
export SPEECHD_ADDRESS=unix_socket:$t/run/speechd.sock
unset DBUS_SESSION_BUS_ADDRESS PULSE_SERVER DISPLAY
# The module's shell finds this dire first.
export PATH=$dire_dir:$PATH

pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=puits" \
  > "$t/pulse.log" 2>&1 &
pids+=($!)
attendre 20 pactl info || echec "PulseAudio did not start"
pactl set-default-sink puits

# speech-dispatcher finds the module by its program, sd_voxcat, and reads voxcat.conf.
mkdir -p "$t/log"
lieux=()
if [ -n "$conf" ]; then
  mkdir -p "$t/conf/modules" "$t/modules"
  cp "$conf" "$t/conf/modules/voxcat.conf"
  ln -s "$generique" "$t/modules/sd_voxcat"
  printf 'AudioOutputMethod "pulse"\nDefaultLanguage "fr"\n' > "$t/conf/speechd.conf"
  lieux=(-C "$t/conf" -m "$t/modules")
fi
speech-dispatcher -s -t 0 "${lieux[@]}" -S "$t/run/speechd.sock" \
  -P "$t/speechd.pid" -L "$t/log" > "$t/speechd.log" 2>&1 &
pids+=($!)
attendre 20 test -S "$t/run/speechd.sock" || echec "speech-dispatcher did not start"

modules=$(timeout 20 spd-say -O) || echec "spd-say -O failed"
grep -qx voxcat <<< "$modules" || echec "spd-say -O does not list voxcat: $modules"

parecord -d puits.monitor --file-format=wav "$t/entendu.wav" &
pids+=($!)
attendre 10 test -s "$t/entendu.wav" || echec "parecord did not start"
timeout 30 spd-say -w -o voxcat "Bonjour à tous" || echec "spd-say did not end"
sleep 0.5
kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true

# The null sink's monitor gives silence but for what was played into it.
crete=$(sox "$t/entendu.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ {print $3}')
[ -n "$crete" ] || echec "no recording"
awk -v c="$crete" 'BEGIN { exit !(c > 0.05) }' || echec "the sink heard silence (peak $crete)"
echo "spd-say -o voxcat spoke into the sink (peak $crete)"
