// SPDX-License-Identifier: GPL-3.0-or-later
// Phone contexts and the regression tree: its questions and splits on hand-made sets, its bytes and their faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "arbre.h"
#include "contexte.h"

namespace {

using voxcat::Contexte;
using voxcat::Trait;

// "bonjour, partir": the syllables' parts and the counts from both ends.
TEST(contexte, syllabes_mots_et_groupe) {
    const std::vector<std::string> noms = {"b", "O~", "Z", "u", "r", "p", "a", "r", "t", "i", "r", "_"};
    std::vector<voxcat::PhoneDuGroupe> g;
    for (std::size_t k = 0; k + 1 < noms.size(); ++k)
        g.push_back({static_cast<int>(k), voxcat::classePhoneme(noms[k]), k == 0 || k == 5, k == 3 || k == 9});
    voxcat::PlaceGroupe place;
    place.rang = 1;
    place.restants = 0;
    std::vector<Contexte> c;
    voxcat::contextesGroupe(g, place, 11, c);
    ASSERT_EQ(c.size(), 11u);
    using namespace voxcat;
    // r of "partir" between a and t closes its syllable; t opens the next.
    const std::vector<std::int16_t> parts = {partAttaque, partNoyau, partAttaque, partNoyau, partCoda, partAttaque,
                                             partNoyau,   partCoda,  partAttaque, partNoyau, partCoda};
    const std::vector<std::int16_t> syllabeMotFin = {1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0};
    const std::vector<std::int16_t> syllabeGroupeFin = {3, 3, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    for (std::size_t k = 0; k < c.size(); ++k) {
        SCOPED_TRACE(noms[k]);
        EXPECT_EQ(c[k][traitPartSyllabe], parts[k]);
        EXPECT_EQ(c[k][traitSyllabeMotFin], syllabeMotFin[k]);
        EXPECT_EQ(c[k][traitSyllabeGroupeFin], syllabeGroupeFin[k]);
        EXPECT_EQ(c[k][traitMotGroupeDebut], k < 5 ? 0 : 1);
        EXPECT_EQ(c[k][traitPhoneGroupeFin], static_cast<std::int16_t>(10 - k));
        EXPECT_EQ(c[k][traitAccent], k == 3 || k == 9 ? 1 : 0);
        EXPECT_EQ(c[k][traitGroupeDebut], 1);
        EXPECT_EQ(c[k][traitFinGroupe], finPhrase);
    }
    // The edges' neighbours are the pause.
    EXPECT_EQ(c[0][traitAvant], 11);
    EXPECT_EQ(c[0][traitClasseAvant2], classePause);
    EXPECT_EQ(c[10][traitApres], 11);
    EXPECT_EQ(c[9][traitApres2], 11);
    EXPECT_EQ(c[1][traitAvant], 0);
    EXPECT_EQ(c[1][traitApres2], 3);
    // An obstruent before a liquid opens the syllable with it: "a-prend" p r.
    std::vector<voxcat::PhoneDuGroupe> h;
    for (const char* n : {"a", "p", "r", "A~"}) h.push_back({0, voxcat::classePhoneme(n), h.empty(), false});
    c.clear();
    voxcat::contextesGroupe(h, place, 11, c);
    EXPECT_EQ(c[1][traitPartSyllabe], partAttaque);
    EXPECT_EQ(c[2][traitPartSyllabe], partAttaque);
}

// Targets that depend on what ends the stretch (by 10) and on stress (by 2),
// with a trait of noise beside them: the tree asks the first, then the
// second, never the noise, and its leaves hold the means.
struct Ensemble {
    std::vector<Contexte> contextes;
    std::vector<float> cibles;
};

Ensemble ensemble() {
    Ensemble e;
    unsigned graine = 7;
    for (int k = 0; k < 400; ++k) {
        Contexte c;
        c[voxcat::traitFinGroupe] = static_cast<std::int16_t>(k % 2);
        c[voxcat::traitAccent] = static_cast<std::int16_t>((k / 2) % 2);
        graine = graine * 1103515245u + 12345u;
        c[voxcat::traitPhoneGroupeFin] = static_cast<std::int16_t>((graine >> 16) % 8);
        e.contextes.push_back(c);
        const float bruit = static_cast<float>((graine >> 8) % 100) / 1000.0f;
        e.cibles.push_back(10.0f * c[voxcat::traitFinGroupe] + 2.0f * c[voxcat::traitAccent] + bruit);
        e.cibles.push_back(-1.0f);
    }
    return e;
}

TEST(arbre, pose_les_questions_qui_comptent) {
    const Ensemble e = ensemble();
    voxcat::ReglagesArbre r;
    r.feuilleMin = 20;
    r.gainMin = 0.001;
    const voxcat::ArbreRegression a = voxcat::construireArbre(e.contextes, e.cibles, 2, r);
    ASSERT_EQ(a.feuilles(), 4);
    EXPECT_EQ(a.noeuds[0].question.trait, voxcat::traitFinGroupe);
    for (const auto& nd : a.noeuds)
        if (nd.feuille < 0) {
            EXPECT_NE(nd.question.trait, voxcat::traitPhoneGroupeFin);
        }
    for (int fin = 0; fin < 2; ++fin)
        for (int accent = 0; accent < 2; ++accent) {
            Contexte c;
            c[voxcat::traitFinGroupe] = static_cast<std::int16_t>(fin);
            c[voxcat::traitAccent] = static_cast<std::int16_t>(accent);
            const int f = a.feuille(c);
            ASSERT_GE(f, 0);
            EXPECT_NEAR(a.centre(f)[0], 10 * fin + 2 * accent + 0.05, 0.01);
            EXPECT_FLOAT_EQ(a.centre(f)[1], -1);
            EXPECT_EQ(a.effectifs[f], 100u);
        }
    // Bigger leaves than the set allows: one leaf, the mean of all.
    r.feuilleMin = 201;
    EXPECT_EQ(voxcat::construireArbre(e.contextes, e.cibles, 2, r).feuilles(), 1);
    // A gain asked beyond the stress's share: only the first split.
    r.feuilleMin = 20;
    r.gainMin = 0.2;
    EXPECT_EQ(voxcat::construireArbre(e.contextes, e.cibles, 2, r).feuilles(), 2);
}

TEST(arbre, memes_octets_et_relu_a_l_identique) {
    const Ensemble e = ensemble();
    const voxcat::ReglagesArbre r;
    std::string a, b;
    voxcat::ecrireArbre(voxcat::construireArbre(e.contextes, e.cibles, 2, r), a);
    voxcat::ecrireArbre(voxcat::construireArbre(e.contextes, e.cibles, 2, r), b);
    EXPECT_EQ(a, b);
    voxcat::ArbreRegression lu;
    std::string raison;
    std::size_t position = 0;
    ASSERT_TRUE(voxcat::lireArbre(a, position, lu, raison)) << raison;
    EXPECT_EQ(position, a.size());
    std::string c;
    voxcat::ecrireArbre(lu, c);
    EXPECT_EQ(c, a);
}

// A small tree's bytes with one fault each: refused, and why.
TEST(arbre, refuse_les_octets_fautifs) {
    voxcat::ArbreRegression a;
    a.dimension = 1;
    a.noeuds.resize(3);
    a.noeuds[0].question = {voxcat::traitAccent, false, 1};
    a.noeuds[0].oui = 1;
    a.noeuds[0].non = 2;
    a.noeuds[1].feuille = 0;
    a.noeuds[2].feuille = 1;
    a.centres = {1, 2};
    a.effectifs = {3, 4};
    std::string bon;
    voxcat::ecrireArbre(a, bon);
    const std::size_t noeud0 = 12, noeud1 = 24, centres = 12 + 3 * 12;
    const auto mettre = [](std::string& o, std::size_t i, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) o[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const float nan = std::nanf("");
    std::uint32_t bitsNan;
    std::memcpy(&bitsNan, &nan, 4);
    const struct {
        const char* quoi;
        std::function<void(std::string&)> abimer;
        const char* raison;
    } cas[] = {
        {"coupé", [](std::string& o) { o.resize(o.size() - 1); }, "tronqué"},
        {"vide", [](std::string& o) { o.clear(); }, "tronqué"},
        {"dimension 0", [&](std::string& o) { mettre(o, 0, 0, 4); }, "un arbre de dimension 0 (au plus 256)"},
        {"un milliard de nœuds", [&](std::string& o) { mettre(o, 4, 1000000000, 4); }, "tronqué"},
        {"nœuds et feuilles", [&](std::string& o) { mettre(o, 8, 1, 4); }, "3 nœuds pour 1 feuilles"},
        {"trait inconnu", [&](std::string& o) { mettre(o, noeud0, 200, 1); }, "le nœud 0 : question inconnue"},
        {"au plus d'un nom", [&](std::string& o) { mettre(o, noeud0, voxcat::traitPhoneme, 1), mettre(o, noeud0 + 1, 1, 1); },
         "le nœud 0 : question inconnue"},
        {"boucle", [&](std::string& o) { mettre(o, noeud0 + 4, 0, 4); }, "le nœud 0 : enfant hors de l'arbre ou partagé"},
        {"hors de l'arbre", [&](std::string& o) { mettre(o, noeud0 + 8, 3, 4); },
         "le nœud 0 : enfant hors de l'arbre ou partagé"},
        {"enfant partagé", [&](std::string& o) { mettre(o, noeud0 + 8, 1, 4); },
         "le nœud 0 : enfant hors de l'arbre ou partagé"},
        {"feuille deux fois", [&](std::string& o) { mettre(o, noeud1 + 4, 1, 4); }, "le nœud 2 : feuille mal numérotée"},
        {"centre NaN", [&](std::string& o) { mettre(o, centres + 4, bitsNan, 4); },
         "la feuille 0 : centre hors des bornes"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        std::string o = bon;
        c.abimer(o);
        voxcat::ArbreRegression lu;
        std::string raison;
        std::size_t position = 0;
        EXPECT_FALSE(voxcat::lireArbre(o, position, lu, raison));
        EXPECT_EQ(raison, c.raison);
        EXPECT_EQ(position, 0u);
    }
}

}  // namespace
