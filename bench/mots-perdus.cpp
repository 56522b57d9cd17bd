// SPDX-License-Identifier: GPL-3.0-or-later
// mots-perdus: words whose phonemes libespeak-ng gives and the front end's reading lacks, sentence by sentence.
// Usage: mots-perdus FILE (one sentence a line). Prints the count and the first cases.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "epeler.h"
#include "espeak.h"
#include "phonemes.h"

namespace {

// libespeak-ng's words for a text as it reads it, each the names of its
// phonemes without stress, length or pause marks, read here on their own
// from the raw output: the yardstick, not the front end's reading.
std::vector<std::string> motsEspeak(const std::string& texte) {
    std::vector<std::string> mots;
    const std::string propre = voxcat::nettoyer(texte);
    const void* curseur = propre.c_str();
    while (curseur) {
        const char* s = espeak_TextToPhonemes(&curseur, espeakCHARS_UTF8, espeakPHONEMES_SHOW | ('\x1f' << 8));
        std::string mot, nom;
        bool etranger = false;
        auto finirNom = [&] {
            // Language switches say nothing; pause marks go, whatever they stand before.
            if (nom.size() > 2 && nom.front() == '(' && nom.back() == ')') {
                etranger = nom != "(fr)";
            } else {
                std::string n;
                for (std::size_t i = 0; i < nom.size(); ++i) {
                    if (nom[i] == '_') {
                        if (i + 1 < nom.size() && std::strchr(":!|", nom[i + 1])) ++i;
                        else if (nom.compare(i + 1, 2, "^_") == 0) i += 2;
                        continue;
                    }
                    if (!std::strchr("',%=;", nom[i])) n += nom[i];
                }
                while (n.size() > 1 && std::strchr("-0123456789:#/", n.back())) n.pop_back();
                if (!n.empty()) mot += (mot.empty() ? "" : "|") + std::string(etranger ? "~" : "") + n;
            }
            nom.clear();
        };
        for (const char* c = s ? s : "";; ++c) {
            if (*c == '\x1f' || *c == ' ' || !*c) {
                finirNom();
                if ((*c == ' ' || !*c) && !mot.empty()) mots.push_back(mot), mot.clear();
                if (!*c) break;
            } else {
                nom += *c;
            }
        }
    }
    return mots;
}

std::vector<std::string> motsLus(const std::vector<voxcat::PhonemeLu>& p) {
    std::vector<std::string> mots;
    for (const auto& ph : p) {
        if (ph.nom == voxcat::nomPause) continue;
        if (ph.debutMot || mots.empty()) mots.emplace_back();
        mots.back() += (mots.back().empty() ? "" : "|") + ph.nom;
    }
    return mots;
}

// The number of phonemes of a word as written by motsEspeak or motsLus.
std::size_t taille(const std::string& m) { return m.empty() ? 0 : 1 + std::count(m.begin(), m.end(), '|'); }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: mots-perdus FICHIER\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mots-perdus: %s: illisible\n", argv[1]);
        return 1;
    }
    std::string ligne, erreur;
    std::size_t phrases = 0, mots = 0, perdus = 0, etrangers = 0, montres = 0;
    while (std::getline(in, ligne)) {
        if (ligne.empty()) continue;
        std::vector<voxcat::PhonemeLu> lus;
        if (!voxcat::lirePhonemes(ligne, lus, erreur)) {
            std::fprintf(stderr, "mots-perdus: %s\n", erreur.c_str());
            return 1;
        }
        const std::vector<std::string> e = motsEspeak(ligne), n = motsLus(lus);
        ++phrases;
        mots += e.size();
        // The longest common run of words, then what is left of libespeak-ng's.
        std::vector<std::vector<int>> l(e.size() + 1, std::vector<int>(n.size() + 1, 0));
        auto pareil = [&](const std::string& a, const std::string& b) {
            return a == b || (a.find('~') != std::string::npos && taille(b) >= 1);  // foreign words: some sound
        };
        for (std::size_t i = e.size(); i-- > 0;)
            for (std::size_t j = n.size(); j-- > 0;)
                l[i][j] = pareil(e[i], n[j]) ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
        std::size_t i = 0, j = 0;
        std::string cas;
        while (i < e.size()) {
            if (j < n.size() && pareil(e[i], n[j])) {
                ++i, ++j;
            } else if (j < n.size() && l[i][j + 1] >= l[i + 1][j]) {
                ++j;
            } else {
                // A word of libespeak-ng's that ours does not say whole.
                const bool etranger = e[i].find('~') != std::string::npos;
                etranger ? ++etrangers : ++perdus;
                if (!etranger) cas += " [" + e[i] + "]";
                ++i;
            }
        }
        if (!cas.empty() && montres++ < 10) std::printf("  %s :%s\n", ligne.c_str(), cas.c_str());
    }
    std::printf("mots-perdus: %zu phrases, %zu mots de libespeak-ng, %zu perdus ou écourtés", phrases, mots, perdus);
    if (etrangers) std::printf(" (et %zu mots étrangers dits autrement)", etrangers);
    std::printf("\n");
    return perdus == 0 ? 0 : 1;
}
