#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Phrase ends and holes: whether a voice cuts its words.

Each line of each PHRASES file is spoken through dire whole, and each of its
clauses (cut at , ; : . ? !) alone. Levels are the RMS of 10 ms frames in dB
under the file's loudest frame.
- end: the level of a whole line's last 10 ms; over -40 dB its last sound is
  cut while still loud (a listener hears a click or a clipped word);
- hole: the longest run of frames under -40 dB inside a clause, between its
  first and last frame over -40 dB; over 80 ms the phrase has a gap no
  punctuation asks for.
Prints the lines that fail, then the counts and the worst of each.
Usage: bench/fins.py DIRE VOICE PHRASES...
Needs python3-numpy.
"""
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

SEUIL = -40.0
TROU = 0.080


def niveaux(chemin):
    """Each 10 ms frame's level in dB under the loudest, and the last 10 ms's."""
    with wave.open(chemin) as w:
        taux = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64)
    n = int(taux * 0.010)
    k = len(x) // n
    if k == 0:
        return np.array([]), 0.0
    e = 10 * np.log10(np.mean(x[: k * n].reshape(k, n) ** 2, axis=1) + 1e-3)
    queue = 10 * np.log10(np.mean(x[-n:] ** 2) + 1e-3)
    return e - e.max(), queue - e.max()


def fin(chemin):
    return niveaux(chemin)[1]


def trou(chemin):
    e, _ = niveaux(chemin)
    fort = np.where(e > SEUIL)[0]
    if len(fort) < 2:
        return 0.0
    return float(np.max(np.diff(fort)) - 1) * 0.010


def dire(programme, voix, texte, sortie, dossier):
    t = os.path.join(dossier, "texte.txt")
    with open(t, "w", encoding="utf-8") as f:
        f.write(texte + "\n")
    subprocess.run([programme, "-v", voix, "-o", sortie, t], check=True)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    programme, voix = sys.argv[1], sys.argv[2]
    lignes = []
    for nom in sys.argv[3:]:
        with open(nom, encoding="utf-8") as f:
            lignes += [l.strip() for l in f if l.strip() and not l.startswith("#")]
    coupees, troues, pire_fin, pire_trou, clauses = 0, 0, -200.0, 0.0, 0
    with tempfile.TemporaryDirectory() as d:
        sortie = os.path.join(d, "x.wav")
        for l in lignes:
            dire(programme, voix, l, sortie, d)
            f = fin(sortie)
            pire_fin = max(pire_fin, f)
            if f > SEUIL:
                coupees += 1
                print(f"end {f:.1f} dB: {l}")
            for c in re.split(r"[,;:.?!]", l):
                if not re.search(r"\w", c):
                    continue
                clauses += 1
                dire(programme, voix, c.strip(), sortie, d)
                t = trou(sortie)
                pire_trou = max(pire_trou, t)
                if t > TROU:
                    troues += 1
                    print(f"hole {t * 1000:.0f} ms: {c.strip()}")
    print(f"{len(lignes)} lines: {coupees} end with their last 10 ms over {SEUIL:.0f} dB (loudest end {pire_fin:.1f} dB); "
          f"{clauses} clauses: {troues} with a hole over {TROU * 1000:.0f} ms (longest {pire_trou * 1000:.0f} ms)")


if __name__ == "__main__":
    main()
