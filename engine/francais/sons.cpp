// SPDX-License-Identifier: GPL-3.0-or-later
// The sound table (voix/sons.txt): which phonemes each unit of a voice says, read by one set of rules.
#include "sons.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "faute.h"

namespace voxcat {

// Turns the sound table's text into a list of Son. Both entry points, one for a file and one for
// the compiled-in text, go through lireSons, which cuts the text into lines, hands each to
// lireLigne and refuses repeated names. The reason for a refusal gains its line number there, then
// the file's name in the caller. Only the compiled-in table is kept between calls.
extern const char* const sonsVoix;  // voix/sons.txt, compiled in by the build

namespace {

bool nomValide(const std::string& nom) {
    return nom == "espace" || (nom.size() == 2 && nom[0] >= 'a' && nom[0] <= 'z' && nom[1] >= 'a' && nom[1] <= 'z');
}

// One line that says something: false with the reason.
bool lireLigne(const std::string& ligne, Son& s, std::string& erreur) {
    std::vector<std::string> mots;
    std::size_t debut = 0;
    for (;;) {
        // Cutting at every single space makes a doubled or trailing space yield an empty word,
        // which the loop below refuses.
        const std::size_t espace = ligne.find(' ', debut);
        mots.push_back(ligne.substr(debut, espace - debut));
        if (espace == std::string::npos) break;
        debut = espace + 1;
    }
    s.nom = mots[0];
    if (!nomValide(s.nom)) {
        erreur = "pas d'unite nommee '" + s.nom + "'";
        return false;
    }
    for (std::size_t i = 1; i < mots.size(); ++i) {
        // With empty words refused here, the later reads of a phoneme's first character are always
        // in range. A CRLF line end is refused too, by its \r.
        if (mots[i].empty() || mots[i].find_first_of("\t\r") != std::string::npos) {
            erreur = "les phonemes se suivent, une seule espace entre eux";
            return false;
        }
        s.phonemes.push_back(mots[i]);
    }
    if (s.phonemes.empty()) {
        erreur = s.nom + " ne dit rien";
        return false;
    }
    if (s.phonemes[0][0] == '_') {
        char* fin;
        const long ms = std::strtol(s.phonemes[0].c_str() + 1, &fin, 10);
        // strtol alone would take a sign or leading blanks, so "_-5" is caught here; a number too
        // long for it comes back as LONG_MAX and fails the 5000 limit. "_250" gives 250.
        const bool chiffres = s.phonemes[0].find_first_not_of("0123456789", 1) == std::string::npos;
        if (s.phonemes.size() != 1 || !chiffres || s.phonemes[0].size() < 2 || *fin != '\0' || ms > 5000) {
            erreur = "une pause est _ et 0 a 5000 ms, seule";
            return false;
        }
        s.pause = static_cast<int>(ms);
        s.phonemes.clear();
        return true;
    }
    for (const auto& p : s.phonemes)
        if (p[0] == '_' || p.find_first_of("[]|") != std::string::npos) {
            erreur = "'" + p + "' n'est pas un phoneme";
            return false;
        }
    return true;
}

}  // namespace

bool lireSons(const std::string& texte, std::vector<Son>& sons, std::string& erreur) {
    sons.clear();
    std::set<std::string> vus;
    std::size_t debut = 0;
    for (int n = 1; debut < texte.size(); ++n) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        // Past a last line without a line end this exceeds the size, which ends the loop.
        debut = fin + 1;
        if (ligne.empty() || ligne[0] == '#') continue;
        Son s;
        s.ligne = n;
        if (!lireLigne(ligne, s, erreur)) {
            erreur = std::to_string(n) + ": " + erreur;
            return false;
        }
        if (!vus.insert(s.nom).second) {
            erreur = std::to_string(n) + ": " + s.nom + " deux fois";
            return false;
        }
        sons.push_back(std::move(s));
    }
    return true;
}

bool lireFichierSons(const std::string& chemin, std::vector<Son>& sons, std::string& erreur) {
    std::ifstream f(chemin, std::ios::binary);
    std::string texte(std::istreambuf_iterator<char>(f), {});
    // A failed open sets failbit without eofbit.
    if (!f && !f.eof()) {
        erreur = messageFichier(chemin);
        return false;
    }
    if (!lireSons(texte, sons, erreur)) {
        erreur = chemin + ":" + erreur;
        return false;
    }
    return true;
}

const std::vector<Son>& sonsParDefaut(std::string& erreur) {
    // Parsed on the first call only; later calls return the same table and copy out the same
    // reason, empty on success.
    static const auto table = [] {
        std::pair<std::vector<Son>, std::string> t;
        if (!lireSons(sonsVoix, t.first, t.second)) {
            // lireSons leaves the lines before the faulty one, and a partial table must not be
            // used.
            t.first.clear();
            t.second = "voix/sons.txt:" + t.second;
        }
        return t;
    }();
    erreur = table.second;
    return table.first;
}

}  // namespace voxcat
