// SPDX-License-Identifier: GPL-3.0-or-later
// A pronunciation lexicon: words and phrases said as their entry says, in French spelling or as phonemes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace voxcat {

// One entry a line: a word or a phrase, a tab, how to say it: in French
// spelling ("Gstaad<TAB>gue chetad") or as libespeak-ng's phonemes between
// [[ ]] ("Gstaad<TAB>[[gS'tad]]"). Empty lines and lines starting with #
// say nothing. An entry matches whole words only; without a capital it
// matches whatever the case ("sncf" says SNCF too), with one only as written.
// An entry given again replaces the one before: lexicons read later win.
class Lexique {
public:
    // Reads the lines of a lexicon's text; nom names it in the messages. A
    // line that breaks the rules is passed over and said in erreurs ("NOM:LINE:
    // why", one a line, at most a few). False when it is not all read.
    bool lire(std::string_view texte, const std::string& nom, std::string& erreurs);

    // The same for a file: false, with "Ce fichier ne va pas FILE: why" in
    // erreurs, only when it cannot be read (a missing file is not an error
    // when facultatif); its bad lines are passed over and named. Only a
    // regular file is read, at most tailleMaximale bytes.
    bool charger(const std::string& chemin, std::string& erreurs, bool facultatif = false);

    // Adds or replaces one entry; false when ecrit or dit is empty or holds a
    // control character.
    bool ajouter(std::string ecrit, std::string dit);

    // The text with every entry's words replaced by how to say them, longest
    // entries first, left to right; what a replacement brings is not looked
    // through again, so entries that name each other cannot loop. Phonemes
    // given in the text (phonemes.h) are passed over.
    std::string appliquer(std::string_view texte) const;

    bool vide() const { return entrees_.empty(); }
    std::size_t taille() const { return entrees_.size(); }

    // The largest lexicon file read, in bytes.
    static constexpr std::size_t tailleMaximale = 64u << 20;

private:
    struct Entree {
        std::string ecrit;    // as written in the lexicon
        std::string cherche;  // as looked for: lowercase unless it matches only as written
        std::string dit;    // the replacement, phonemes already wrapped
        bool casse;         // matches only as written
    };
    std::vector<Entree> entrees_;
    // By their first word, lowercase: the entries that may start there, longest first.
    std::unordered_map<std::string, std::vector<std::size_t>> parPremier_;
};

// An entry's line as a lexicon file holds it, for pupitre's "Enregistrer":
// appended to the user's lexicon at chemin (made with its directory if
// missing). False with the message when it cannot be written.
bool ajouterAuLexique(const std::string& chemin, const std::string& ecrit, const std::string& dit,
                      std::string& erreur);

}  // namespace voxcat
