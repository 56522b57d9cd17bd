#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real client against voxcat-serveur: the official `openai` package from the
# npm registry, audio.speech.create with baseURL set, in every format; each
# file is read by ffprobe and compared with dire's bytes (wav, flac, mp3) or
# its duration (opus, whose stream numbers are random).
# Usage: bench/serveur-openai.sh [BUILD_DIR]   (default: build); needs node, npm, ffprobe.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
construit=$(realpath "${1:-$racine/build}")
travail=$(mktemp -d /tmp/serveur-openai.XXXXXX)
serveur=
trap '[ -n "$serveur" ] && kill "$serveur" 2>/dev/null; rm -rf "$travail"' EXIT
cd "$travail"
npm init -y >/dev/null
npm install --silent openai >/dev/null
echo "openai $(node -p 'require("fs").readFileSync("node_modules/openai/package.json","utf8").match(/"version": "([^"]+)"/)[1]')"
"$construit/serveur/voxcat-serveur" --http 127.0.0.1:0 --ports ports 2>serveur.log &
serveur=$!
for _ in $(seq 600); do [ -s ports ] && break; sleep 0.1; done
port=$(awk '$1 == "http" {print $2}' ports)
cat > client.mjs <<'FIN'
import OpenAI from "openai";
import fs from "fs";
const [port, voix, format, vitesse, texte, sortie] = process.argv.slice(2);
const client = new OpenAI({ baseURL: `http://127.0.0.1:${port}/v1`, apiKey: "sans-cle" });
const t0 = performance.now();
const r = await client.audio.speech.create({ model: "voxcat", voice: voix, input: texte, response_format: format,
                                             speed: Number(vitesse) });
fs.writeFileSync(sortie, Buffer.from(await r.arrayBuffer()));
console.log(`${(performance.now() - t0).toFixed(1)} ms`);
FIN
texte="Bonjour à tous, il fait beau. Il est 12 h 30."
statut=0
for cas in "naturelle wav 1" "naturelle flac 1" "espeak mp3 1.5" "naturelle opus 1" "espeak wav 2"; do
  set -- $cas
  temps=$(node client.mjs "$port" "$1" "$2" "$3" "$texte" "sortie.$2")
  sonde=$(ffprobe -v error -show_entries stream=codec_name,sample_rate -of csv=p=0 "sortie.$2" | head -1)
  "$construit/tools/dire" -v "$1" --format "$2" --vitesse "$3" -o - "$texte" | cat > "dire.$2"
  if [ "$2" = opus ]; then
    a=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "sortie.$2")
    b=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "dire.$2")
    [ "$a" = "$b" ] && verdict="same duration as dire ($a s)" || { verdict="duration $a s, dire $b s"; statut=1; }
  else
    cmp -s "sortie.$2" "dire.$2" && verdict="the same bytes as dire" || { verdict="DIFFERS from dire"; statut=1; }
  fi
  echo "$1 $2 speed $3: $temps, ffprobe $sonde, $verdict"
done
exit $statut
