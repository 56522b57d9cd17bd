// SPDX-License-Identifier: GPL-3.0-or-later
// The reading script chosen from candidate sentences: each unit of the sound table said twice, in as few sentences as will do.
//
// Usage: lecture-choix CANDIDATES [SONS] > voix/lecture.txt
//
// Reads the candidate sentences (one a line), has libespeak-ng read each,
// chooses greedily the sentence that adds the most occurrences still wanted,
// drops any the others make unneeded, and prints the sentences kept in the
// order chosen. Standard error: how many, their words and the minutes they
// take to read at 150 words a minute, and the units said fewer than twice.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "couverture.h"
#include "sons.h"

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: lecture-choix CANDIDATES [SONS]\n");
        return 2;
    }
    std::string erreur;
    std::vector<voxcat::Son> table;
    if (argc == 3 && !voxcat::lireFichierSons(argv[2], table, erreur)) {
        std::fprintf(stderr, "lecture-choix: %s\n", erreur.c_str());
        return 1;
    }
    if (argc == 2) table = voxcat::sonsParDefaut(erreur);
    if (table.empty()) {
        std::fprintf(stderr, "lecture-choix: %s\n", erreur.c_str());
        return 1;
    }
    // Several pairs may say one sequence: it is read once.
    std::set<std::vector<std::string>> distinctes;
    for (const voxcat::Son& s : table)
        if (s.pause < 0) distinctes.insert(s.phonemes);
    const std::vector<std::vector<std::string>> unites(distinctes.begin(), distinctes.end());

    std::ifstream f(argv[1]);
    if (!f) {
        std::fprintf(stderr, "lecture-choix: %s ne se lit pas\n", argv[1]);
        return 1;
    }
    std::vector<std::string> phrases;
    std::set<std::string> vues;
    for (std::string l; std::getline(f, l);)
        if (l.find_first_not_of(" \t") != std::string::npos && vues.insert(l).second) phrases.push_back(l);

    std::vector<std::vector<int>> comptes;
    if (!voxcat::compterUnites(unites, phrases, comptes, erreur)) {
        std::fprintf(stderr, "lecture-choix: %s\n", erreur.c_str());
        return 1;
    }
    const auto choisies = voxcat::choisirPhrases(comptes, {}, 2, 0, true);
    std::vector<int> dites(unites.size(), 0);
    long mots = 0;
    for (const auto& p : choisies) {
        std::printf("%s\n", phrases[p.phrase].c_str());
        for (std::size_t u = 0; u < unites.size(); ++u) dites[u] += comptes[p.phrase][u];
        std::istringstream in(phrases[p.phrase]);
        for (std::string m; in >> m;) mots += m != "-" && m != ":" && m != ";" && m != "!" && m != "?";
    }
    std::fprintf(stderr, "%zu sentences of %zu, %ld words, %.1f minutes at 150 words a minute\n", choisies.size(),
                 phrases.size(), mots, mots / 150.0);
    for (std::size_t u = 0; u < unites.size(); ++u) {
        if (dites[u] >= 2) continue;
        std::string nom;
        for (const auto& p : unites[u]) nom += (nom.empty() ? "" : " ") + p;
        std::fprintf(stderr, "said %d times: %s\n", dites[u], nom.c_str());
    }
    return 0;
}
