#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Phoneme error of a pair spelling: the phonemes its units say, from the sound
table, against espeak-ng's phonemes for the original sentence.
Usage: ecart.py SONS.txt REFERENCE PAIRES [--tape]
  REFERENCE: espeak-ng -v fr -q -x --sep=$'\\x1f' of the sentence
  PAIRES: epeler's output; with --tape, a typed text read as voxcat reads it
  (letters two by two, a space drops the odd one, anything else is passed over).
Prints "errors reference_length"."""
import re, sys

def table(chemin):
    sons = {}
    for ligne in open(chemin, encoding="utf-8"):
        ligne = ligne.rstrip("\n")
        if not ligne or ligne.startswith("#"):
            continue
        nom, *ph = ligne.split(" ")
        sons[nom] = [p for p in ph if not p.startswith("_")]
    return sons

def reference(texte, connus):
    """espeak-ng's phonemes, with stress, length, liaison and reduction marks
    taken off; pauses and language switches dropped. A name still unknown to
    the table (another language's phoneme) is kept, and counts as an error."""
    sortie = []
    for nom in re.split(r"[\x1f\s]+", texte):
        nom = re.sub(r"[',%=;:]", "", nom)
        if not nom or nom.startswith("_") or re.fullmatch(r"\([a-z-]+\)", nom):
            continue
        brut = nom
        while nom not in connus and len(nom) > 1 and nom[-1] in "-0123456789#/":
            nom = nom[:-1]
        sortie.append(nom if nom in connus else brut)
    return sortie

def paires_epeler(texte):
    for mot in texte.split():
        for i in range(0, len(mot) - 1, 2):
            yield mot[i:i + 2]

def paires_tape(texte):
    tenue = None
    for c in texte:
        if c == " ":
            tenue = None
        elif c.isascii() and c.isalpha():
            if tenue is None:
                tenue = c
            else:
                yield (tenue + c).lower()
                tenue = None

def distance(a, b):
    ligne = list(range(len(b) + 1))
    for i, x in enumerate(a, 1):
        prec, ligne[0] = ligne[0], i
        for j, y in enumerate(b, 1):
            prec, ligne[j] = ligne[j], min(ligne[j] + 1, ligne[j - 1] + 1, prec + (x != y))
    return ligne[-1]

if __name__ == "__main__":
    sons = table(sys.argv[1])
    connus = {p for ph in sons.values() for p in ph}
    ref = reference(open(sys.argv[2], encoding="utf-8").read(), connus)
    texte = open(sys.argv[3], encoding="utf-8", errors="replace").read()
    paires = paires_tape(texte) if "--tape" in sys.argv[4:] else paires_epeler(texte)
    dit = [p for paire in paires for p in sons.get(paire, [])]
    print(distance(ref, dit), len(ref))
