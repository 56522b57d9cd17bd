#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# speech-dispatcher, with voxcat's output module sd_voxcat, speaks what spd-say
# asks into a PulseAudio null sink; what the sink's monitor records must be
# sound. A message cancelled while it plays goes silent and the next one is
# heard, and nothing is left behind. Everything runs in a private runtime
# directory (its own PulseAudio, its own speech-dispatcher socket), with no
# session bus, as CI does.
# The module's settings change what is heard: pitch range (the F0 spread,
# with F0_ECART), <prosody>, capitals, punctuation; an entry of the user's
# lexicon changes exactly its word.
# Usage: service_parole.sh [SD_VOXCAT MODULE.conf [F0_ECART]]
#   SD_VOXCAT    the module program to try, with MODULE.conf (paquet/voxcat.conf)
#                as its configuration, in a private configuration; without
#                them, speech-dispatcher runs with the installed configuration
#                and modules, as the package left them
set -euo pipefail
[ $# -eq 0 ] || [ $# -eq 2 ] || [ $# -eq 3 ] || { echo "usage: $0 [SD_VOXCAT MODULE.conf [F0_ECART]]" >&2; exit 2; }
module=${1:+$(realpath "$1")}
conf=${2:+$(realpath "$2")}
f0ecart=${3:+$(realpath "$3")}
for outil in pulseaudio pactl parecord speech-dispatcher spd-say sox; do
  command -v "$outil" >/dev/null || { echo "$0: $outil is missing (scripts/deps.sh test)" >&2; exit 1; }
done
[ -z "$module" ] || [ -x "$module" ] || { echo "$0: $module is no program" >&2; exit 1; }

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
crete() {  # the peak of a recording, 0 to 1
  sox "$1" -n stat 2>&1 | awk '/^Maximum amplitude/ {print $3}'
}
ecouter() {  # ecouter FILE: records the sink into FILE until entendu
  parecord -d puits.monitor --file-format=wav "$1" &
  ecoute=$!
  pids+=("$ecoute")
  attendre 10 test -s "$1" || echec "parecord did not start"
}
entendu() {
  sleep 0.5
  kill "$ecoute"; wait "$ecoute" 2>/dev/null || true
}

mkdir -m 700 "$t/run" "$t/tmp"
export HOME=$t XDG_DATA_HOME=$t/donnees XDG_CONFIG_HOME=$t/config XDG_RUNTIME_DIR=$t/run PULSE_RUNTIME_PATH=$t/run/pulse TMPDIR=$t/tmp
export SPEECHD_ADDRESS=unix_socket:$t/run/speechd.sock
unset DBUS_SESSION_BUS_ADDRESS PULSE_SERVER DISPLAY VOXCAT_VOIX

pulseaudio -n --daemonize=no --exit-idle-time=-1 --log-target=stderr \
  --load=module-native-protocol-unix --load="module-null-sink sink_name=puits" \
  > "$t/pulse.log" 2>&1 &
pids+=($!)
attendre 20 pactl info || echec "PulseAudio did not start"
pactl set-default-sink puits

# speech-dispatcher finds the module by its program, sd_voxcat, and hands it voxcat.conf.
mkdir -p "$t/log"
lieux=()
if [ -n "$module" ]; then
  mkdir -p "$t/conf/modules" "$t/modules"
  cp "$conf" "$t/conf/modules/voxcat.conf"
  ln -s "$module" "$t/modules/sd_voxcat"
  printf 'AudioOutputMethod "pulse"\nDefaultLanguage "fr"\nDefaultModule voxcat\n' > "$t/conf/speechd.conf"
  lieux=(-C "$t/conf" -m "$t/modules")
fi
speech-dispatcher -s -t 0 "${lieux[@]}" -S "$t/run/speechd.sock" \
  -P "$t/speechd.pid" -L "$t/log" > "$t/speechd.log" 2>&1 &
pids+=($!)
attendre 20 test -S "$t/run/speechd.sock" || echec "speech-dispatcher did not start"

modules=$(timeout 20 spd-say -O) || echec "spd-say -O failed"
grep -qx voxcat <<< "$modules" || echec "spd-say -O does not list voxcat: $modules"
voix=$(timeout 20 spd-say -o voxcat -L) || echec "spd-say -L failed"
grep -q '^ *espeak  *fr' <<< "$voix" || echec "spd-say -o voxcat -L does not list the voice espeak: $voix"

# A sentence, spoken to its end.
ecouter "$t/phrase.wav"
timeout 30 spd-say -w -o voxcat "Bonjour à tous" || echec "spd-say did not end"
entendu
c=$(crete "$t/phrase.wav")
[ -n "$c" ] || echec "no recording"
awk -v c="$c" 'BEGIN { exit !(c > 0.05) }' || echec "the sink heard silence (peak $c)"
echo "spd-say -o voxcat spoke into the sink (peak $c)"

# A long text cancelled while it plays: silence within a second, then the
# next message is heard.
long=$(for i in $(seq 20); do printf 'Voici la phrase numéro %d, qui ne finira pas. ' "$i"; done)
timeout 10 spd-say -o voxcat "$long" || echec "spd-say failed"
sleep 1.5
timeout 10 spd-say -C || echec "spd-say -C failed"
sleep 1
ecouter "$t/apres.wav"
sleep 1
entendu
c=$(crete "$t/apres.wav")
awk -v c="$c" 'BEGIN { exit !(c < 0.01) }' || echec "still sounding a second after spd-say -C (peak $c)"
ecouter "$t/suivant.wav"
timeout 30 spd-say -w -o voxcat "Encore une fois" || echec "spd-say did not end after a cancel"
entendu
c=$(crete "$t/suivant.wav")
awk -v c="$c" 'BEGIN { exit !(c > 0.05) }' || echec "the message after a cancel was not heard (peak $c)"
echo "cancelled at once, and the next message spoken (peak $c)"

# Messages with nothing to say among ordinary ones, as a screen reader sends
# them: every spd-say -w returns, the server stays the same process, and each
# ordinary message is heard.
serveur=$(cat "$t/speechd.pid")
n=0
for texte in "..." "Un." "?!" "Deux." "—" "Trois." "   " "Quatre." "你好" "Cinq."; do
  ecouter "$t/melange.wav"
  timeout 20 spd-say -w -o voxcat "$texte" || echec "spd-say -w did not return for '$texte'"
  entendu
  c=$(crete "$t/melange.wav")
  case $texte in
    *[[:alpha:]]*) awk -v c="$c" 'BEGIN { exit !(c > 0.05) }' || [[ $texte == 你好 ]] || echec "'$texte' was not heard (peak $c)" ;;
  esac
  n=$((n + 1))
done
[ "$(cat "$t/speechd.pid")" = "$serveur" ] && kill -0 "$serveur" || echec "speech-dispatcher died among messages with nothing to say"
echo "$n messages, half with nothing to say: each returned, the server alive, the others heard"

# A voice of the user's own, chosen by its name as spd-say -o voxcat -L lists it.
installees=/usr/share/voxcat/voix
[ -z "$module" ] || installees=$(dirname "$module")/../share/voxcat/voix
mkdir -p "$XDG_DATA_HOME/voxcat/voix"
cp -r "$installees/espeak" "$XDG_DATA_HOME/voxcat/voix/ma-voix"
voix=$(timeout 20 spd-say -o voxcat -L) || echec "spd-say -L failed"
grep -q '^ *ma-voix  *fr' <<< "$voix" || echec "spd-say -o voxcat -L does not list the user's voice: $voix"
ecouter "$t/ma-voix.wav"
timeout 30 spd-say -w -o voxcat -y ma-voix "Bonjour à tous" || echec "spd-say -y did not end"
entendu
c=$(crete "$t/ma-voix.wav")
awk -v c="$c" 'BEGIN { exit !(c > 0.05) }' || echec "the user's voice was not heard (peak $c)"
grep -qF "voix ma-voix choisie: $XDG_DATA_HOME/voxcat/voix/ma-voix" "$t"/log/* ||
  echec "the module did not take the user's voice"
! grep -q "réglage ignoré: synthesis_voice" "$t"/log/* || echec "the module refused a voice"
echo "spd-say -y ma-voix spoke with the user's voice (peak $c)"

left=$(find "$t/tmp" -mindepth 1 | head -5)
[ -z "$left" ] || echec "files left in TMPDIR: $left"

# The settings, each against the same text said without it. sonore: the
# seconds between the first and the last loud sample; pareil A B: the two
# sounds the same, sample for sample once their starts are aligned (the sink
# may scale them, never reshape them).
cat > "$t/mesure.py" <<'PY'
import sys, wave, array
def lire(f):
    w = wave.open(f)
    x = array.array("h", w.readframes(w.getnframes()))
    x = x[::w.getnchannels()]
    fort = [i for i, v in enumerate(x) if abs(v) > 300]
    return x[fort[0]:fort[-1] + 1] if fort else x[:0], w.getframerate()
if sys.argv[1] == "sonore":
    x, taux = lire(sys.argv[2])
    print(f"{len(x) / taux:.3f}")
else:
    a, _ = lire(sys.argv[2]); b, _ = lire(sys.argv[3])
    n = min(len(a), len(b))
    if n == 0 or abs(len(a) - len(b)) > 0.01 * max(len(a), len(b)):
        sys.exit(1)
    pa = sum(v * v for v in a[:n]); pb = sum(v * v for v in b[:n]); pab = sum(u * v for u, v in zip(a[:n], b[:n]))
    sys.exit(0 if pab > 0.99 * (pa * pb) ** 0.5 else 1)
PY
dire_() {  # dire_ FILE SPD-SAY-ARGUMENTS...: what spd-say -w says, recorded
  local f=$1; shift
  ecouter "$f"
  timeout 30 spd-say -w -o voxcat "$@" || echec "spd-say $* did not end"
  entendu
}
sonore() { /usr/bin/python3 "$t/mesure.py" sonore "$1"; }
pareil() { /usr/bin/python3 "$t/mesure.py" pareil "$1" "$2"; }
plus() { awk -v a="$1" -v b="$2" -v k="$3" 'BEGIN { exit !(a > k * b) }'; }

phrase="Le petit chat de la voisine dort au soleil, et il rêve encore."
dire_ "$t/normal.wav" "$phrase"
d0=$(sonore "$t/normal.wav")
dire_ "$t/vite.wav" -x "<speak><prosody rate=\"200%\">$phrase</prosody></speak>"
d1=$(sonore "$t/vite.wav")
plus "$d0" "$d1" 1.5 || echec "<prosody rate=200%> said the sentence in $d1 s against $d0 s"
echo "<prosody rate=\"200%\">: $d1 s against $d0 s"

ponctue="Paul, Marie ; Jean : (Luc) et « Léa » !"
dire_ "$t/aucune.wav" -m none "$ponctue"
dire_ "$t/toute.wav" -m all "$ponctue"
da=$(sonore "$t/aucune.wav"); dt=$(sonore "$t/toute.wav")
plus "$dt" "$da" 1.3 || echec "punctuation all said in $dt s, none in $da s"
echo "punctuation none $da s, all $dt s"

# Capitals as a screen reader sets them, through speech-dispatcher's own
# client, on a key echoed as Orca sends it: one letter in SSML, with its mark.
majuscule() {  # majuscule STYLE FILE: the capital M echoed
  ecouter "$2"
  /usr/bin/python3 - "$1" <<'PY' || echec "python3-speechd could not speak"
import sys, threading, speechd
c = speechd.SSIPClient("service_parole")
c.set_output_module("voxcat")
c.set_cap_let_recogn(sys.argv[1])
fin = threading.Event()
c.set_data_mode(speechd.DataMode.SSML)
c.speak('<speak><mark name="0:1"/>M </speak>', callback=lambda *a: fin.set(),
        event_types=(speechd.CallbackType.END, speechd.CallbackType.CANCEL))
fin.wait(20)
c.close()
PY
  entendu
}
majuscule none "$t/cap-none.wav"
majuscule spell "$t/cap-spell.wav"
cn=$(sonore "$t/cap-none.wav"); cs=$(sonore "$t/cap-spell.wav")
plus "$cs" "$cn" 1.5 || echec "a capital spelled lasted $cs s, said plainly $cn s"
echo "a capital M: $cn s plainly, $cs s spelled"

# Pitch range: the F0 spread of the sentence at -100, 0 and +100, with the
# voice of units (its melody all the stage's) and the natural voice.
if [ -n "$f0ecart" ]; then
  for v in espeak naturelle; do
    for r in -100 0 100; do dire_ "$t/etendue$r.wav" -y "$v" -R "$r" "$phrase"; done
    e=() ; for r in -100 0 100; do e+=("$("$f0ecart" "$t/etendue$r.wav" | cut -f2 | cut -d' ' -f1)"); done
    plus "${e[1]}" "${e[0]}" 4 || echec "$v: pitch range -100 spreads ${e[0]} st against ${e[1]} at 0"
    plus "${e[2]}" "${e[1]}" 1.1 || echec "$v: pitch range +100 spreads ${e[2]} st against ${e[1]} at 0"
    echo "$v: F0 spread ${e[0]} / ${e[1]} / ${e[2]} st at pitch range -100 / 0 / +100"
  done
fi

# The user's lexicon, read by the module from its own environment: its
# word is said as respelled, and a word it does not hold is said as before.
dire_ "$t/lyon-avant.wav" "Lyon"
dire_ "$t/gstaad-avant.wav" "Gstaad"
dire_ "$t/respelle.wav" "gue chetad"
! pareil "$t/gstaad-avant.wav" "$t/respelle.wav" || echec "Gstaad sounds as gue chetad without an entry"
mkdir -p "$XDG_CONFIG_HOME/voxcat"
printf 'Gstaad\tgue chetad\n' > "$XDG_CONFIG_HOME/voxcat/lexique.txt"
dire_ "$t/gstaad.wav" "Gstaad"
dire_ "$t/lyon.wav" "Lyon"
pareil "$t/gstaad.wav" "$t/respelle.wav" || echec "with the entry, Gstaad does not sound as gue chetad"
pareil "$t/lyon.wav" "$t/lyon-avant.wav" || echec "the entry for Gstaad changed how Lyon sounds"
echo "the user's lexicon: Gstaad said as gue chetad, Lyon as before"
