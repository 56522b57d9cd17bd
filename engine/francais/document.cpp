// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's entry: markup read, pronunciations given, French as written turned into words.
#include "document.h"

#include "normalisation.h"
#include "phonemes.h"

namespace voxcat {

namespace {

// The text with the carriers of phonemes it holds itself made into spaces:
// only the lexicon and SSML's <phoneme> give phonemes.
std::string sansPorteurs(std::string_view texte) {
    std::string s(texte);
    for (std::string_view porteur : {debutPhonemes, finPhonemes})
        for (std::size_t i = s.find(porteur); i != std::string::npos; i = s.find(porteur, i))
            s.replace(i, porteur.size(), porteur.size(), ' ');
    return s;
}

}  // namespace

bool estSsml(std::string_view t) {
    std::size_t i = 0;
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
    for (;;) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
        const bool declaration = t.compare(i, 2, "<?") == 0;
        if (!declaration && t.compare(i, 4, "<!--") != 0) break;
        const std::size_t f = t.find(declaration ? "?>" : "-->", i);
        if (f == std::string_view::npos) return false;
        i = f + (declaration ? 2 : 3);
    }
    if (t.compare(i, 6, "<speak") != 0) return false;
    return i + 6 == t.size() || t[i + 6] == '>' || t[i + 6] == ' ' || t[i + 6] == '\t' || t[i + 6] == '\n' ||
           t[i + 6] == '\r' || t[i + 6] == '/';
}

std::string preparerTexte(std::string_view texte, const Lexique* lexique) {
    // The lexicon sees the words a reader says: an entry for "quatorze" holds in "14h".
    const std::string mots = normaliser(texte);
    return lexique ? lexique->appliquer(mots) : mots;
}

bool lireDocument(std::string_view texte, GenreTexte genre, const Lexique* lexique, std::vector<Morceau>& morceaux,
                  std::string& erreur, bool strict) {
    morceaux.clear();
    erreur.clear();
    const std::string propre = sansPorteurs(texte);
    if (genre == GenreTexte::ssml || (genre == GenreTexte::automatique && estSsml(propre))) {
        if (strict) {
            if (!lireSsmlStrict(propre, morceaux, erreur)) {
                erreur = std::string(ssmlMalForme) + ", " + erreur;
                return false;
            }
        } else {
            std::string avertissement;
            morceaux = lireSsml(propre, avertissement);
        }
    } else {
        Morceau m;
        m.contenu = propre;
        morceaux.push_back(std::move(m));
    }
    for (Morceau& m : morceaux)
        if (m.genre == Morceau::texte) m.contenu = preparerTexte(m.contenu, lexique);
    return true;
}

}  // namespace voxcat
