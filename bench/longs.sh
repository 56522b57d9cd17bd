#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# dire on long texts: its peak resident memory on a 1 MB French text and on
# one 100 KB line, for each output format; its CPU time per second of speech
# against espeak-ng -w on the same long text (medians of interleaved runs);
# the time to its first bytes, and to its first samples, on -o - (medians).
# Targets: <= 64 MB, <= 1.5x espeak-ng's CPU per second of speech, <= 100 ms.
# Usage: bench/longs.sh [BUILD_DIR]   (default: build, a Release build)
#   RUNS=N   timed runs each (default 3)
#   FORMATS="wav flac ..."   the formats whose memory is measured (default all)
#   MEGA=0   skips the 1 MB text (17 hours of speech: minutes per format)
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath -m "${1:-$racine/build}")
runs=${RUNS:-3}
formats=${FORMATS:-wav flac ogg opus mp3}
mega=${MEGA:-1}
python=/usr/bin/python3
if ! command -v espeak-ng >/dev/null || [ ! -x /usr/bin/time ] || [ ! -x "$python" ]; then
  "$racine/scripts/deps.sh" bench
fi
source "$racine/bench/release.sh"
preparerRelease "$construit"
cmake --build "$construit" -j2 --target dire >/dev/null
dire=$construit/tools/dire

travail=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-longs.XXXXXX")
trap 'rm -rf "$travail"' EXIT
# The texts: the benchmark's sentences over and over; the 100 KB line has
# them joined by spaces; the CPU text is 100 KB of lines.
while [ "$(stat -c %s "$travail/mega.txt" 2>/dev/null || echo 0)" -lt 1000000 ]; do
  cat "$racine/bench/phrases.txt" >>"$travail/mega.txt"
done
head -c 100000 "$travail/mega.txt" | tr '\n' ' ' >"$travail/ligne.txt"
head -c 100000 "$travail/mega.txt" >"$travail/cent.txt"

# Seconds of speech in a WAV file of known length.
duree() { "$python" -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' "$1"; }
mediane() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "peak resident memory of dire (MB), written to a device as it is made"
printf '%-6s %10s %10s\n' format "1 MB text" "100 KB line"
for f in $formats; do
  m=-
  if [ "$mega" != 0 ]; then
    m=$( { /usr/bin/time -f %M "$dire" --format "$f" -o /dev/null "$travail/mega.txt" 2>&1 >/dev/null; } | tail -1)
    m=$(awk -v k="$m" 'BEGIN { printf "%.1f", k / 1024 }')
  fi
  l=$( { /usr/bin/time -f %M "$dire" --format "$f" -o /dev/null "$travail/ligne.txt" 2>&1 >/dev/null; } | tail -1)
  printf '%-6s %10s %10.1f\n' "$f" "$m" "$(awk -v k="$l" 'BEGIN { print k / 1024 }')"
done

echo
echo "CPU per second of speech on a 100 KB text (ms/s, user + system, medians of $runs)"
for ((i = 0; i < runs; i++)); do
  /usr/bin/time -f '%U %S' -o "$travail/t" "$dire" -o "$travail/dire.wav" "$travail/cent.txt"
  awk -v s="$(duree "$travail/dire.wav")" '{ print ($1 + $2) * 1000 / s }' "$travail/t" >>"$travail/cpu-dire"
  /usr/bin/time -f '%U %S' -o "$travail/t" espeak-ng -v fr -w "$travail/espeak.wav" -f "$travail/cent.txt"
  awk -v s="$(duree "$travail/espeak.wav")" '{ print ($1 + $2) * 1000 / s }' "$travail/t" >>"$travail/cpu-espeak"
  paste "$travail/cpu-dire" "$travail/cpu-espeak" | tail -1 |
    awk '{ printf "%.3f\n", $1 / $2 }' >>"$travail/rapport"
done
d=$(mediane <"$travail/cpu-dire")
e=$(mediane <"$travail/cpu-espeak")
r=$(mediane <"$travail/rapport")
printf 'dire %.3f   espeak-ng %.3f   ratio %.2f (median of the per-run ratios)\n' "$d" "$e" "$r"

echo
echo "time to the first bytes on -o - (ms, medians of $runs), 1 MB text"
"$python" - "$dire" "$travail/mega.txt" "$runs" <<'EOF'
import os, signal, statistics, subprocess, sys, time
dire, texte, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
octets, echantillons = [], []
for _ in range(runs):
    debut = time.monotonic()
    p = subprocess.Popen([dire, texte, "-o", "-"], stdout=subprocess.PIPE)
    lus = b""
    while len(lus) < 44 + 2:
        k = os.read(p.stdout.fileno(), 4096)
        if not k:
            break
        if not lus:
            octets.append((time.monotonic() - debut) * 1000)
        lus += k
    echantillons.append((time.monotonic() - debut) * 1000)
    p.send_signal(signal.SIGTERM)
    p.wait()
print("first bytes %.1f   first samples %.1f" % (statistics.median(octets), statistics.median(echantillons)))
EOF
