// SPDX-License-Identifier: GPL-3.0-or-later
// Unit choice on small hand-made recordings: the occurrence that joins best, units made of pieces, units none can make.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "choix.h"
#include "couverture.h"

namespace {

using voxcat::Prise;

// A recording from "b a | t i": phonemes of 80 ms each, at the speaker's
// median pitch and level unless told otherwise; "|" is a pause.
Prise prise(const std::string& phonemes, double cout = 0.5) {
    Prise p;
    p.cout = cout;
    std::istringstream mots(phonemes);
    double t = 0;
    for (std::string m; mots >> m; t += 0.08) {
        voxcat::PhonemePris ph;
        ph.nom = m == "|" ? voxcat::nomPause : m;
        ph.debut = t;
        ph.fin = t + 0.08;
        ph.niveau = 60;
        const bool voise = voxcat::classePhoneme(ph.nom) == 0 || voxcat::classePhoneme(ph.nom) == 1;
        ph.f0Debut = ph.f0Fin = voise ? 200 : 0;
        ph.voise = voise ? 1 : 0;
        p.phonemes.push_back(ph);
    }
    return p;
}

voxcat::Locuteur locuteur(const std::vector<Prise>& prises) {
    voxcat::Locuteur l = voxcat::decrireLocuteur(prises, {200, 200, 200});
    return l;
}

// What a choice takes, written "prise:debut-fin" per piece.
std::string decrire(const voxcat::Choix& c) {
    std::string s;
    for (const auto& m : c.morceaux)
        s += (s.empty() ? "" : " ") + std::to_string(m.prise) + ":" + std::to_string(m.debut) + "-" +
             std::to_string(m.fin);
    return s;
}

TEST(choix, prend_l_occurrence_qui_joint_le_mieux) {
    std::vector<Prise> prises = {
        prise("b a t i e o"),          // 0: "b a" at the prompt's start
        prise("e o b a t u e o"),      // 1: "b a" well inside: the one to take
        prise("e o i b a | o e"),      // 2: "b a" against a pause
        prise("e o b a t u e o"),      // 3: the same as 1 but its a far too loud
        prise("e o b a t u e o", 0.7), // 4: the same as 1 but less well aligned
    };
    prises[3].phonemes[3].niveau = 75;
    std::vector<Prise> p2 = prises;
    const auto l = locuteur(prises);
    const auto c = voxcat::choisirUnites({{"b", "a"}}, prises, l);
    EXPECT_EQ(decrire(c[0]), "1:2-4");

    // Its pitch off by an octave at an edge: the next best is taken.
    p2[1].phonemes[3].f0Fin = 400;
    EXPECT_EQ(decrire(voxcat::choisirUnites({{"b", "a"}}, p2, l)[0]), "4:2-4");
    // Its a half as long as a's usual: a misplaced boundary.
    p2 = prises;
    p2[1].phonemes[3].fin = p2[1].phonemes[3].debut + 0.02;
    EXPECT_EQ(decrire(voxcat::choisirUnites({{"b", "a"}}, p2, l)[0]), "4:2-4");
}

TEST(choix, ecarte_un_son_dit_autrement_que_les_autres) {
    // Four occurrences of "b a" alike in all but their spectra: the earliest,
    // whose a lies far from the speaker's typical a, is passed over for the
    // one nearest the typical spectra.
    std::vector<Prise> prises(4, prise("e o b a t u e o"));
    for (std::size_t p = 0; p < prises.size(); ++p)
        for (auto& ph : prises[p].phonemes) ph.spectre = {static_cast<float>(ph.nom[0]), 1.0f, 0.1f * p};
    prises[0].phonemes[3].spectre = {'a' + 8.0f, -3.0f, 0};  // 0: its a said unlike the others
    const auto l = locuteur(prises);
    EXPECT_EQ(l.spectre.at("a"), (std::vector<float>{'a', 1.0f, 0.2f}));
    EXPECT_NEAR(l.ecartSpectre.at("a"), 0.1, 1e-6);
    EXPECT_EQ(decrire(voxcat::choisirUnites({{"b", "a"}}, prises, l)[0]), "2:2-4");
    // Without spectra the choice is the earliest of the equals, as before.
    for (auto& p : prises)
        for (auto& ph : p.phonemes) ph.spectre.clear();
    EXPECT_EQ(decrire(voxcat::choisirUnites({{"b", "a"}}, prises, locuteur(prises))[0]), "0:2-4");
}

TEST(choix, fait_de_morceaux_les_unites_absentes) {
    const std::vector<Prise> prises = {
        prise("o p s a"),    // 0: p before a consonant
        prise("a p o l"),    // 1: p before a vowel: the one to take for "p e"
        prise("i l e t"),    // 2: e after l
        prise("u s i k"),
        prise("a k s o"),    // 4: "k s" whole
    };
    const auto l = locuteur(prises);
    const std::vector<std::vector<std::string>> unites = {
        {"p", "e"},        // no recording holds it: p before a vowel, then e
        {"k", "s", "e"},   // "k s" whole, then e
        {"b", "a"},        // no b anywhere: cannot be made
        {"_100"},          // a pause: not the choice's business
        {"p", "o"},        // whole
    };
    const auto c = voxcat::choisirUnites(unites, prises, l);
    ASSERT_EQ(c.size(), unites.size());
    EXPECT_EQ(decrire(c[0]), "1:1-2 2:2-3");
    EXPECT_EQ(decrire(c[1]), "4:1-3 2:2-3");
    EXPECT_TRUE(c[2].morceaux.empty());
    EXPECT_TRUE(c[3].morceaux.empty());
    EXPECT_EQ(decrire(c[4]), "1:1-3");
    EXPECT_LT(c[4].score, c[0].score);  // whole beats pieces
}

TEST(choix, decrit_le_locuteur) {
    std::vector<Prise> prises = {prise("a b a"), prise("a t a")};
    prises[0].phonemes[0].niveau = 50;
    prises[0].phonemes[1].fin = prises[0].phonemes[1].debut + 0.04;
    prises[1].cout = 0.7;
    const auto l = voxcat::decrireLocuteur(prises, {180, 200, 220, 250});
    EXPECT_DOUBLE_EQ(l.f0, 220);  // the upper median of an even count
    EXPECT_DOUBLE_EQ(l.niveau.at("a"), 60);
    EXPECT_DOUBLE_EQ(l.duree.at("b"), 0.04);
    EXPECT_DOUBLE_EQ(l.cout, 0.7);
}

}  // namespace
