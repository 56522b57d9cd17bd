// SPDX-License-Identifier: GPL-3.0-or-later
// construire-voix as a program: a small sound table built twice, its pauses, its cuts, and tables it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

const std::string petiteTable =
    "# a comment, then units as the voice's table writes them\n"
    "ta t a\n"
    "ba b a\n"
    "bh b\n"
    "on O~\n"
    "ks k s\n"
    "espace _0\n"
    "hh _10\n";

// Builds the table in dossier/voix; --partielle: it names only a few pairs.
essai::Resultat construire(const Dossier& d, const std::string& table, const std::string& voix = "voix") {
    d.ecrire("sons.txt", table);
    fs::create_directories(d / voix);
    return essai::lancer(CONSTRUIRE_VOIX_BIN, {"--partielle", "-q", "0", "-j", "2", "sons.txt", voix}, d.chemin());
}

// A unit as a player hears it, through dp-a-wav and libsndfile.
std::vector<std::int16_t> entendre(const Dossier& d, const std::string& unite) {
    const auto r = essai::lancer(DP_A_WAV_BIN, {unite, "entendu.wav"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    return essai::lireSon(d / "entendu.wav").echantillons;
}

int crete(const std::vector<std::int16_t>& x, std::size_t debut, std::size_t fin) {
    int m = 0;
    for (std::size_t i = debut; i < std::min(fin, x.size()); ++i) m = std::max(m, std::abs(static_cast<int>(x[i])));
    return m;
}

TEST(construire_voix, petite_table_les_memes_octets_a_chaque_fois) {
    Dossier d;
    const auto r = construire(d, petiteTable);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("7 unites"), std::string::npos) << r.sortie;
    EXPECT_EQ(r.erreurs, "");  // not a terminal: no progress
    const auto encore = construire(d, petiteTable, "encore");
    ASSERT_EQ(encore.statut, 0) << encore.erreurs;

    std::vector<std::string> faits;
    for (const auto& f : fs::directory_iterator(d / "voix")) faits.push_back(f.path().filename());
    std::sort(faits.begin(), faits.end());
    EXPECT_EQ(faits, (std::vector<std::string>{"ba.dp", "bh.dp", "espace.dp", "hh.dp", "ks.dp", "on.dp", "ta.dp"}));
    for (const auto& f : faits) EXPECT_EQ(d.lire("voix/" + f), d.lire("encore/" + f)) << f;

    // Pauses hold the rest level (code 128): 0 ms is one sample, 10 ms is 441
    // samples, 254 + 187.
    EXPECT_EQ(d.lire("voix/espace.dp"), essai::octets({128, 1}));
    EXPECT_EQ(d.lire("voix/hh.dp"), essai::octets({128, 254, 128, 187}));
}

TEST(construire_voix, avancement_sur_un_terminal) {
    // script gives the builder a terminal; its progress ends with every unit done.
    Dossier d;
    d.ecrire("sons.txt", petiteTable);
    fs::create_directories(d / "voix");
    const auto r = essai::lancer("/usr/bin/script",
                                 {"-qec", std::string("'") + CONSTRUIRE_VOIX_BIN + "' --partielle -q 0 sons.txt voix",
                                  "/dev/null"},
                                 d.chemin());
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("\r7/7 unites, encore 0:00"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("7 unites, "), std::string::npos) << r.sortie;
}

TEST(construire_voix, coupes_aux_phonemes) {
    Dossier d;
    ASSERT_EQ(construire(d, petiteTable).statut, 0);
    int plusFort = 0;
    for (const std::string u : {"ta", "ba", "bh", "on", "ks"}) {
        const auto x = entendre(d, "voix/" + u + ".dp");
        const int c = crete(x, 0, x.size());
        plusFort = std::max(plusFort, c);
        // A unit of running speech: a phoneme or two, tens of milliseconds.
        EXPECT_GE(x.size(), 441u * 2) << u;
        EXPECT_LE(x.size(), 441u * 30) << u;
        // It ends where the next phoneme begins: no silence after it.
        EXPECT_GT(crete(x, x.size() - 441, x.size() - 22), c / 20) << u;
        if (u == "ta" || u == "ks") {
            // A voiceless stop's closure is silence before its burst: in the
            // stop's unit, not cut away.
            EXPECT_LT(crete(x, 0, 441), c / 50) << u;
        } else {
            EXPECT_GT(crete(x, 22, 441), c / 50) << u;
        }
    }
    // One gain for the whole voice: the loudest unit near full scale.
    EXPECT_GT(plusFort, 20000);
    EXPECT_LE(plusFort, 32767);
}

TEST(construire_voix, tables_refusees) {
    struct Cas {
        std::string table, message;
    };
    const std::vector<Cas> cas{
        {"ba b a\nbe b 9\n", "sons.txt:2: espeak-ng dit"},  // 9 is no phoneme: the word stops there
        // The table's own rules (sons_test has them all), named by file and line.
        {"ba b a\n\nba b E\n", "sons.txt:3: ba deux fois"},
    };
    for (const auto& c : cas) {
        Dossier d;
        const auto r = construire(d, c.table);
        EXPECT_EQ(r.statut, 1) << c.table;
        EXPECT_NE(r.erreurs.find(c.message), std::string::npos) << c.table << r.erreurs;
        EXPECT_TRUE(fs::is_empty(d / "voix")) << c.table;
    }

    // Without --partielle every pair and the space need a line; a table that
    // cannot be read is named.
    Dossier d;
    d.ecrire("sons.txt", petiteTable);
    auto r = essai::lancer(CONSTRUIRE_VOIX_BIN, {"sons.txt", "."}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("sons.txt: pas de ligne pour aa"), std::string::npos) << r.erreurs;
    r = essai::lancer(CONSTRUIRE_VOIX_BIN, {"absente.txt", "."}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("Ce fichier ne va pas absente.txt"), std::string::npos) << r.erreurs;
    r = essai::lancer(CONSTRUIRE_VOIX_BIN, {"sons.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 2);
}

}  // namespace
