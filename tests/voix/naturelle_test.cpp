// SPDX-License-Identifier: GPL-3.0-or-later
// The committed natural voice: every unit of the table there and sounding, its marks, its licence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "paire.h"
#include "rendu.h"

namespace {

namespace fs = essai::fs;

const fs::path voix = fs::path(VOXCAT_SOURCE_DIR) / "voix" / "naturelle";

std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Samples a unit renders to, and its largest distance from the rest level.
void mesurer(const std::string& unite, long& echantillons, int& ecart) {
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    echantillons = 0;
    ecart = 0;
    for (unsigned char o : unite)
        if (lecteur.nourrir(o)) {
            echantillons += voxcat::echantillonsDuCode(lecteur.force1);
            ecart = std::max(ecart, std::abs(lecteur.amplitude - voxcat::niveauRepos));
        }
}

TEST(naturelle, chaque_unite_de_la_table_sonne) {
    std::map<std::string, std::vector<long>> marques;
    std::istringstream m(lire(voix / "marques.txt"));
    for (std::string l; std::getline(m, l);) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream mots(l);
        std::string nom;
        mots >> nom;
        auto& v = marques[nom];
        for (long x; mots >> x;) v.push_back(x);
    }

    std::istringstream t(lire(voix.parent_path() / "sons.txt"));
    int unites = 0, marquees = 0;
    for (std::string l; std::getline(t, l);) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream mots(l);
        std::string nom, premier;
        mots >> nom >> premier;
        ++unites;
        const std::string u = lire(voix / (nom + ".dp"));
        ASSERT_GE(u.size(), 2u) << nom;
        EXPECT_EQ(u.size() % 2, 0u) << nom;
        EXPECT_EQ(static_cast<unsigned char>(u[u.size() - 2]), voxcat::niveauRepos) << nom;
        long n;
        int ecart;
        mesurer(u, n, ecart);
        if (premier[0] == '_') {
            EXPECT_EQ(ecart, 0) << nom;
            EXPECT_EQ(n, std::max(1L, std::stol(premier.substr(1)) * 441 / 10)) << nom;
            continue;
        }
        // Speech: well away from rest, a phoneme or a few (20 ms to 0.6 s).
        EXPECT_GE(ecart, 8) << nom;
        EXPECT_GE(n, 882) << nom;
        EXPECT_LE(n, 26460) << nom;
        // Its period marks, increasing, inside it.
        ASSERT_TRUE(marques.count(nom)) << nom;
        const auto& v = marques[nom];
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << nom;
        if (!v.empty()) {
            ++marquees;
            EXPECT_GE(v.front(), 0) << nom;
            EXPECT_LT(v.back(), n) << nom;
        }
    }
    EXPECT_EQ(unites, 677);
    EXPECT_GT(marquees, 600);  // nearly every unit holds a voiced sound
    for (const char* f : {"exemple.txt", "LICENCE", "ATTRIBUTION", "enregistrements.txt"})
        EXPECT_TRUE(fs::is_regular_file(voix / f)) << f;
    EXPECT_NE(lire(voix / "ATTRIBUTION").find("CC-BY-SA-3.0"), std::string::npos);
}

}  // namespace
