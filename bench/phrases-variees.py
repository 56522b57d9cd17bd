#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a large varied French text, one sentence a line, on standard output:
# dialogue with « » and dashes, parentheses, brackets, curly quotes, lists,
# alternatives, interjections and numbers. The same text at every run.
import random

r = random.Random(2027)
noms = ["Marie", "Paul", "Léa", "Hugo", "Élise", "Omar", "Chloé", "Yves", "Inès", "André", "Ophélie", "Ulysse"]
sujets = ["le chat", "la voisine", "mon frère", "les enfants", "ton oncle", "notre équipe", "un ami", "elle", "il",
          "on", "vous", "nous", "les élèves", "l'avion", "le train", "ma tante", "un orage", "l'hiver"]
verbes = ["arrive", "part", "mange", "attend", "écoute", "ouvre", "aime", "oublie", "appelle", "imagine",
          "entend", "habite ici", "hésite", "avance", "insiste", "obéit", "essaie", "achète du pain"]
complements = ["ce soir", "demain matin", "à midi", "en retard", "avec nous", "sans bruit", "au bord de l'eau",
               "à Orléans", "en août", "avant-hier", "une fois encore", "tout à l'heure", "à huit heures",
               "au-dessus des arbres", "en haut", "aujourd'hui", "en automne", "à Amiens"]
mots = ["oui", "non", "ou", "alors", "bonjour", "merci", "hier", "encore", "enfin", "ah", "oh", "eh bien",
        "assez", "aussi", "ici", "un", "une", "à", "en", "on", "il", "elle", "au revoir", "allô", "euh", "hein",
        "avant-hier", "or", "ainsi", "ailleurs", "ensuite", "à peine", "hélas"]
choses = ["du thé", "du café", "un livre", "une orange", "des œufs", "un ananas", "une idée", "un avis",
          "l'été", "l'hiver", "un anorak", "une étoile", "un arbre", "une île", "un oiseau", "une échelle"]
interjections = ["Oh", "Ah", "Eh", "Hélas", "Aïe", "Ouf", "Bah", "Hein", "Allô", "Oups", "Euh", "Ô", "Hé"]
apartes = ["voir plus bas", "enfin presque", "ou pas", "à peu près", "entre nous", "on verra", "une fois",
           "en effet", "oui, vraiment", "il paraît", "à vrai dire", "ou alors demain"]


def proposition():
    return f"{r.choice(sujets)} {r.choice(verbes)} {r.choice(complements)}"


def phrase():
    p = proposition()
    return p[0].upper() + p[1:]


def nombre():
    return r.choice([str(r.randint(0, 100)), str(r.randint(100, 3000)), f"{r.randint(1, 23)}h{r.randint(0, 59):02d}",
                     f"{r.randint(1, 99)},{r.randint(1, 99)}"])


gabarits = [
    lambda: f"« {phrase()} », dit {r.choice(noms)}.",
    lambda: f"« {r.choice(mots).capitalize()} », répond {r.choice(noms)}.",
    lambda: f"— {r.choice(mots).capitalize()}, {proposition()} !",
    lambda: f"— {phrase()}, non ?",
    lambda: f"{phrase()} ({r.choice(apartes)}).",
    lambda: f"({r.choice(apartes).capitalize()}) {proposition()}.",
    lambda: f"[{r.choice(['Note', 'Rires', 'Silence', 'Applaudissements', 'Entracte'])}] {phrase()}.",
    lambda: f"“{r.choice(mots).capitalize()}”, murmure {r.choice(noms)}.",
    lambda: f"{r.choice(choses).capitalize()}, ou {r.choice(choses)} ?",
    lambda: f"Il faut choisir : {r.choice(mots)}, ou {r.choice(mots)}.",
    lambda: f"{r.choice(mots).capitalize()}, ou {r.choice(mots)}…",
    lambda: f"Il faut {r.choice(choses)}, {r.choice(choses)}, {r.choice(choses)} et {r.choice(choses)}.",
    lambda: f"{r.choice(interjections)} ! {phrase()}.",
    lambda: f"{r.choice(interjections)}, {proposition()}…",
    lambda: f"{phrase()}, {r.choice(mots)}, {r.choice(mots)} ?",
    lambda: f"{r.choice(noms)} a {nombre()} ans, ou {nombre()} ?",
    lambda: f"Le train part à {nombre()}, {r.choice(mots)}.",
    lambda: f"« {phrase()} ? — {r.choice(mots).capitalize()}. »",
    lambda: f"{phrase()} : « {r.choice(mots)} » ou « {r.choice(mots)} ».",
    lambda: f"— {r.choice(interjections)} ! ({r.choice(apartes)}) {proposition()}.",
]

for _ in range(2400):
    print(r.choice(gabarits)())
