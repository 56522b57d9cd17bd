#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How loud the default voice speaks beside espeak-ng, in dire and through the speech service.

Loudness is EBU R128's integrated loudness (LUFS, ffmpeg's ebur128 filter:
K-weighted, silences gated out) of each sentence of bench/phrases.txt.
- dire with the default voice against espeak-ng -v fr at its default
  amplitude, both writing WAV files;
- through a private speech-dispatcher at a null sink (as bench/service.py
  sets it up), voxcat's module against Debian's espeak-ng module, at the
  volumes -50, 0 and 100 (spd-say -i), each sentence recorded from the
  sink's monitor.
Prints the median loudness of each and the median of the per-sentence
differences (voxcat minus espeak-ng, dB).
Usage: bench/sonie.py BUILD_DIR [--phrases N]
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
from service import TAUX, Service  # noqa: E402


def lufs(chemin, brut=False):
    entree = ["-f", "s16le", "-ar", str(TAUX), "-ac", "1"] if brut else []
    r = subprocess.run(["ffmpeg", "-nostats", "-hide_banner"] + entree + ["-i", chemin, "-af", "ebur128",
                       "-f", "null", "-"], capture_output=True, text=True, check=True)
    resume = r.stderr[r.stderr.rfind("Summary:"):]
    return float(re.search(r"I:\s+(-?[\d.]+) LUFS", resume).group(1))


def ligne(nom, voxcat, espeak):
    ecarts = [v - e for v, e in zip(voxcat, espeak)]
    print(f"| {nom} | {statistics.median(voxcat):.1f} | {statistics.median(espeak):.1f} | "
          f"{statistics.median(ecarts):+.1f} ({min(ecarts):+.1f} to {max(ecarts):+.1f}) |")


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("construit")
    arguments.add_argument("--phrases", type=int, default=0, help="only the first N sentences")
    a = arguments.parse_args()
    racine = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    with open(os.path.join(racine, "bench/phrases.txt"), encoding="utf-8") as f:
        phrases = [p.strip() for p in f if p.strip()]
    if a.phrases > 0:
        phrases = phrases[:a.phrases]
    dire = os.path.join(a.construit, "tools/dire")
    naturelle = os.path.join(racine, "voix/naturelle")

    print(f"Integrated loudness (LUFS) of {len(phrases)} sentences, medians; "
          "difference voxcat - espeak-ng per sentence (dB), median (range):")
    print("| | voxcat | espeak-ng | difference |\n|---|---:|---:|---:|")
    with tempfile.TemporaryDirectory(prefix="sonie.") as t:
        v, e = [], []
        for i, p in enumerate(phrases):
            subprocess.run([dire, "-v", naturelle, "-o", f"{t}/v{i}.wav"], input=p.encode(), check=True)
            subprocess.run(["espeak-ng", "-v", "fr", "-w", f"{t}/e{i}.wav", p], check=True)
            v.append(lufs(f"{t}/v{i}.wav"))
            e.append(lufs(f"{t}/e{i}.wav"))
        ligne("dire / espeak-ng -w", v, e)

    s = Service(os.path.join(a.construit, "module/sd_voxcat"), racine)
    try:
        for m in ("espeak-ng", "voxcat"):  # each module loaded before anything is measured
            s.dire("-o", m, "Bonjour", attendre_fin=True)
        s.ecoute.attendre_silence()
        for volume in (-50, 0, 100):
            mesures = {"voxcat": [], "espeak-ng": []}
            for p in phrases:
                for m in mesures:
                    s.calme()
                    chemin = os.path.join(s.t, "tmp", "prise.raw")
                    with open(chemin, "wb") as sortie:
                        parec = subprocess.Popen(
                            ["parec", "-d", "puits.monitor", "--raw", "--format=s16le", f"--rate={TAUX}",
                             "--channels=1"], stdout=sortie, env=s.env)
                        time.sleep(0.2)
                        s.dire("-o", m, "-i", str(volume), p, attendre_fin=True)
                        s.ecoute.attendre_silence(0.5)
                        parec.terminate()
                        parec.wait()
                    mesures[m].append(lufs(chemin, brut=True))
            ligne(f"speech service, spd-say -i {volume}", mesures["voxcat"], mesures["espeak-ng"])
    finally:
        s.fermer()


if __name__ == "__main__":
    main()
