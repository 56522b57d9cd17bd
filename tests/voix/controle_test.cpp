// SPDX-License-Identifier: GPL-3.0-or-later
// A take judged when it ends: takes made by one libespeak-ng variant, spoiled as a recorder spoils them, judged against the sentence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "aligneur.h"
#include "construction.h"
#include "controle.h"

namespace {

const char* const voix = "fr+f3";  // the aligner's reading

const char* const phrases[] = {
    "Mon oncle conduit un vieux camion jaune à travers la campagne.",
    "Il faut fixer le cadre au mur avec deux vis solides.",
    "Le boxeur a gagné son match après un combat difficile.",
    "Une syntaxe correcte rend le texte plus clair.",
    "La petite fille regarde les bateaux sur le port.",
    "Nous partirons demain matin avant le lever du soleil.",
};

// A take as a person makes it: another voice, slower than libespeak-ng's
// default, a third of a second of silence on either side.
std::vector<float> prise(const std::string& texte) {
    voxcat::Lecture l;
    std::string erreur;
    EXPECT_TRUE(voxcat::lireTexte(texte, "fr+f2", 150, l, erreur)) << erreur;
    const std::size_t marge = static_cast<std::size_t>(l.frequence / 3);
    std::vector<float> s(marge, 0.0f);
    s.insert(s.end(), l.son.begin(), l.son.end());
    s.insert(s.end(), marge, 0.0f);
    return s;
}

int frequence() {
    voxcat::Lecture l;
    std::string erreur;
    EXPECT_TRUE(voxcat::lireTexte("a", "fr+f2", 0, l, erreur)) << erreur;
    return l.frequence;
}

std::vector<float> fois(std::vector<float> s, double gain) {
    for (float& x : s) x = static_cast<float>(std::clamp(x * gain, -32768.0, 32767.0));
    return s;
}

std::vector<float> debut(const std::vector<float>& s, double part, std::size_t silence = 0) {
    std::vector<float> d(s.begin(), s.begin() + static_cast<long>(part * s.size()));
    d.insert(d.end(), silence, 0.0f);
    return d;
}

TEST(controle, prises_gardees_et_prises_ecartees) {
    const int f = frequence();
    // Good takes, each judged against those kept before it: all kept.
    std::vector<voxcat::PriseGardee> gardees;
    std::vector<std::vector<float>> bonnes;
    for (const char* texte : phrases) {
        bonnes.push_back(prise(texte));
        voxcat::ControlePrise c;
        std::string erreur;
        ASSERT_TRUE(voxcat::controlerPrise(bonnes.back(), f, texte, voix, gardees, c, erreur)) << erreur;
        EXPECT_EQ(c.raison, "") << texte;
        EXPECT_EQ(c.conseil, "") << texte;
        ASSERT_TRUE(c.aligne) << texte;
        EXPECT_GT(c.rapport, 0.9) << texte;
        EXPECT_LT(c.rapport, 1.6) << texte;
        gardees.push_back({c.cout, c.rapport});
    }
    const std::vector<float>& bonne = bonnes[0];
    const std::string texte = phrases[0];
    std::vector<float> bruit(static_cast<std::size_t>(2 * f));
    for (std::size_t i = 0; i < bruit.size(); ++i) bruit[i] = (i * 7919 % 120) - 60.0f;  // -55 dBFS
    std::vector<float> deuxFois = bonne;
    deuxFois.insert(deuxFois.end(), static_cast<std::size_t>(4 * f), 0.0f);
    deuxFois.insert(deuxFois.end(), bonne.begin(), bonne.end());
    // Another sentence of the same length: what a take of the wrong line sounds like.
    const std::vector<float> autre = prise("Le chat noir dort sous la table pendant que la pluie tombe.");

    struct Cas {
        const char* quoi;
        std::vector<float> son;
        std::size_t avis;       // takes kept before it
        const char* raison;     // the reason's start, "" when kept
        const char* conseil;
    } const cas[] = {
        {"silence", std::vector<float>(static_cast<std::size_t>(2 * f), 0.0f), 6, "silencieuse", ""},
        {"room noise only", bruit, 6, "silencieuse (crête à -55 dBFS)", ""},
        {"clipped", fois(bonne, 8), 6, "saturée (", ""},
        {"half the sentence said", debut(bonne, 0.3, static_cast<std::size_t>(f / 2)), 6,
         "trop courte pour sa phrase", ""},
        {"stopped on the last word", debut(bonne, 0.85), 6, "coupée", ""},
        {"read twice", deuxFois, 6, "trop longue pour sa phrase", ""},
        {"another sentence", autre, 6, "ne dit pas son texte", ""},
        // Before a few takes are kept there is nothing to judge the cost by.
        {"another sentence, first takes", autre, 4, "", ""},
        {"faint", fois(bonne, 0.03), 6, "", "Trop faible"},
        {"near the top", fois(bonne, 32400.0 / 32768 / (*std::max_element(bonne.begin(), bonne.end()) / 32768.0)),
         6, "", "Trop fort"},
    };
    for (const auto& c : cas) {
        voxcat::ControlePrise r;
        std::string erreur;
        const std::vector<voxcat::PriseGardee> avant(gardees.begin() + 1, gardees.begin() + 1 + c.avis);
        ASSERT_TRUE(voxcat::controlerPrise(c.son, f, texte, voix, avant, r, erreur)) << erreur;
        EXPECT_EQ(r.raison.rfind(c.raison, 0), 0u) << c.quoi << ": " << r.raison;
        if (*c.raison == '\0') {
            EXPECT_EQ(r.raison, "") << c.quoi;
        }
        EXPECT_EQ(r.conseil.rfind(c.conseil, 0), 0u) << c.quoi << ": " << r.conseil;
        if (*c.conseil == '\0') {
            EXPECT_EQ(r.conseil, "") << c.quoi;
        }
    }
}

// The build and the recorder judge a recording's signal alike.
TEST(controle, mesure_du_signal) {
    const int f = 16000;
    std::vector<float> son(static_cast<std::size_t>(f), 0.0f);
    EXPECT_TRUE(voxcat::mesurerSignal(son, f).silencieux);
    for (std::size_t i = 0; i < son.size(); ++i) son[i] = static_cast<float>(10000 * std::sin(i * 0.1));
    voxcat::MesureSignal m = voxcat::mesurerSignal(son, f);
    EXPECT_FALSE(m.silencieux);
    EXPECT_FALSE(m.sature);
    EXPECT_NEAR(m.crete, 10000 / 32768.0, 1e-3);
    // 8 + 1 samples per 10,000 at full scale are the odd peak; one more is a clipped take.
    for (std::size_t i = 0; i < 9; ++i) son[i * 100] = 32767;
    EXPECT_FALSE(voxcat::mesurerSignal(son, f).sature);
    son[5000] = -32768;
    m = voxcat::mesurerSignal(son, f);
    EXPECT_TRUE(m.sature);
    EXPECT_EQ(m.pleins, 10u);
}

// A build replaces a voice only with a margin on more than one figure: 40
// takes renamed in a wrong order, 33 of them kept by the check of each take
// against the others, with a median cost just under what a mismatch costs,
// keep the old voice; a build whose texts are its recordings' replaces it.
TEST(controle, une_construction_limite_garde_l_ancienne_voix) {
    const auto couts = [](double de, double a, std::size_t n) {
        std::vector<double> v;
        for (std::size_t k = 0; k < n; ++k) v.push_back(de + (a - de) * static_cast<double>(k) / (n - 1));
        return v;
    };
    const struct {
        const char* quoi;
        std::size_t gardes, total;
        std::vector<double> couts;
        bool saine;
    } cas[] = {
        {"espeak-ng lu comme ses textes", 38, 40, couts(0.45, 0.85, 38), true},
        // The natural voice's first 38 recordings: quantiles 1.08 1.10 1.12 1.14 1.16, one over 1.2.
        {"une voix réelle lue comme ses textes", 38, 38, [&] { auto v = couts(1.05, 1.18, 37); v.push_back(1.21); return v; }(), true},
        {"quelques prises moins bonnes", 36, 40, [&] { auto v = couts(0.9, 1.1, 30); v.insert(v.end(), 6, 1.3); return v; }(), true},
        {"mélangée, médiane 1.19 mais 33 de 40 gardées", 33, 40, couts(1.08, 1.30, 33), false},
        {"mélangée, médiane 1.24", 38, 38, couts(1.15, 1.31, 38), false},
        {"au bord : médiane 1.16, un tiers au-dessus de 1.2", 40, 40, [&] { auto v = couts(1.0, 1.17, 27); v.insert(v.end(), 13, 1.25); return v; }(), false},
        {"trop peu gardées", 25, 40, couts(0.5, 0.7, 25), false},
        {"rien", 0, 40, {}, false},
    };
    for (const auto& c : cas) {
        std::string chiffres;
        EXPECT_EQ(voxcat::constructionSaine(c.gardes, c.total, c.couts, chiffres), c.saine) << c.quoi << ": " << chiffres;
        EXPECT_NE(chiffres.find("sur " + std::to_string(c.total)), std::string::npos) << chiffres;
    }
}

}  // namespace
