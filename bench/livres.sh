#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# dire aloud and dire on books, measured: its first sound and its stop on Ctrl-C at a PulseAudio null
# sink of its own (ecoute-bench); an EPUB made by pandoc from chapters of the reading script, its
# chapter marks as ffprobe lists them and each chapter's samples against dire on that chapter's text;
# a 1 MB EPUB's peak memory and CPU against the same text in plain form (medians of 3).
# Usage: bench/livres.sh [BUILD_DIR]
set -euo pipefail
racine=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construit=$(cd "${1:-$racine/build}" && pwd)
for p in pandoc pulseaudio ffprobe /usr/bin/time; do
  command -v "$p" >/dev/null || { "$racine/scripts/deps.sh" test bench; break; }
done
cmake --build "$construit" -j"$(nproc)" --target dire ecoute-bench >/dev/null
dire=$construit/tools/dire
espeak=$racine/voix/espeak

tmp=$(mktemp -d "${TMPDIR:-/tmp}/voxcat-livres.XXXXXX")
pulse=
fin() {
  [ -n "$pulse" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
  rm -rf "$tmp"
}
trap fin EXIT

echo "== dire aloud, at a null sink's monitor"
(
  export XDG_RUNTIME_DIR=$tmp PULSE_RUNTIME_PATH=$tmp/pulse HOME=$tmp
  unset DISPLAY DBUS_SESSION_BUS_ADDRESS PULSE_SERVER
  exec pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n \
    --load="module-null-sink sink_name=essai" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$tmp/prise" >"$tmp/journal" 2>&1
) &
pulse=$!
for _ in $(seq 100); do [ -S "$tmp/prise" ] && break; sleep 0.05; done
export PULSE_SERVER=unix:$tmp/prise
for v in "$espeak" naturelle; do
  echo "voice $(basename "$v"):"
  "$construit/bench/ecoute-bench" "$dire" "$v" 9
done
unset PULSE_SERVER

echo "== an EPUB made by pandoc $(pandoc --version | head -1 | cut -d' ' -f2)"
cd "$tmp"
# Chapters of the reading script, 25 sentences each; apostrophes as typed (no smart quotes).
python3 - "$racine/voix/lecture.txt" <<'EOF'
import sys
phrases = [l.strip() for l in open(sys.argv[1], encoding="utf-8") if l.strip() and not l.startswith("#")]
titres = ["Le matin", "La route", "Le marché", "Le retour"]
livre = ["---", "title: Lectures", "author: voxcat", "lang: fr", "---", ""]
for i, t in enumerate(titres):
    corps = phrases[25 * i:25 * (i + 1)]
    paragraphes = [" ".join(corps[k:k + 5]) for k in range(0, len(corps), 5)]
    livre += ["# " + t, ""] + [p + "\n" for p in paragraphes]
    open("ch%d.txt" % (i + 1), "w", encoding="utf-8").write(t + "\n\n" + "\n\n".join(paragraphes) + "\n")
open("livre.md", "w", encoding="utf-8").write("\n".join(livre))
EOF
pandoc -f markdown-smart livre.md -o livre.epub
"$dire" -v "$espeak" livre.epub -o livre.m4b
echo "chapter marks (ffprobe):"
ffprobe -v error -show_chapters -of csv=p=0 livre.m4b | awk -F, '{ printf "  %-12s from %8.3f s to %8.3f s\n", $7, $4, $6 }'
"$dire" -v "$espeak" livre.epub -o chapitres/
pareils=0
for i in 1 2 3 4; do
  "$dire" -v "$espeak" "ch$i.txt" -o "ch$i.wav"
  f=$(ls chapitres/ | grep "^00$((i + 1)) ")  # 001 is pandoc's title page
  cmp -s "ch$i.wav" "chapitres/$f" && pareils=$((pareils + 1))
done
echo "chapters whose samples are dire's on their text: $pareils of 4 (and the title page first: $(ls chapitres | head -1))"

echo "== a 1 MB EPUB against its plain text (voice espeak, medians of 3)"
python3 - "$racine/voix/lecture.txt" <<'EOF'
import sys
phrases = [l.strip() for l in open(sys.argv[1], encoding="utf-8") if l.strip() and not l.startswith("#")]
md, plat, n, k = ["% Gros livre", ""], [], 0, 0
while n < 1 << 20:
    k += 1
    corps = [" ".join(phrases[(j * 5 + k) % len(phrases)] for j in range(i, i + 5)) for i in range(0, 100, 5)]
    md += ["# Chapitre %d" % k, ""] + [p + "\n" for p in corps]
    plat.append("Chapitre %d\n\n" % k + "\n\n".join(corps) + "\n")
    n += sum(len(p) for p in corps)
open("gros.md", "w", encoding="utf-8").write("\n".join(md))
open("gros.txt", "w", encoding="utf-8").write("".join(plat))
EOF
pandoc -f markdown-smart gros.md -o gros.epub
echo "EPUB $(stat -c %s gros.epub) bytes, text $(stat -c %s gros.txt) bytes"
mesurer() {
  for _ in 1 2 3; do
    /usr/bin/time -f '%M %U %S' -o t "$dire" -v "$espeak" "$1" -o /dev/null
    cat t
  done | sort -n -k2 | awk 'NR == 2 { printf "%d %.2f\n", $1, $2 + $3 }'
}
read -r memEpub cpuEpub < <(mesurer gros.epub)
read -r memTexte cpuTexte < <(mesurer gros.txt)
echo "peak memory: EPUB $((memEpub / 1024)) MB, plain text $((memTexte / 1024)) MB (target <= 64 MB)"
awk -v e="$cpuEpub" -v t="$cpuTexte" 'BEGIN { printf "CPU: EPUB %.2f s, plain text %.2f s: %+.1f %% (target <= +5 %%)\n", e, t, (e / t - 1) * 100 }'
