// SPDX-License-Identifier: GPL-3.0-or-later
// A text said piece by piece sounds as the text said at once, joins included; where texts are cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "diretexte.h"
#include "outils_test.h"
#include "psola.h"

namespace {

const std::string voixNaturelle = VOXCAT_SOURCE_DIR "/voix/naturelle";

const std::string texte =
    "Bonjour à tous. Il fait beau ce matin, non ? Oui ! Le petit chat boit du lait dans la cuisine.\n\n"
    "Un nouveau paragraphe commence ici… Et il finit là.";

// The text as one piece: the rendering of the whole text at once.
std::vector<std::int16_t> dEntree(const voxcat::VoixEnMemoire& voix, const voxcat::Reglages& r) {
    voxcat::ParoleEnPieces parole(voix, r);
    std::vector<std::int16_t> son;
    std::string erreur;
    EXPECT_TRUE(parole.dire(texte, son, erreur)) << erreur;
    parole.finir(son);
    return son;
}

std::vector<float> flottants(const std::vector<std::int16_t>& s) {
    std::vector<float> x(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) x[i] = s[i] / 32768.f;
    return x;
}

// Level of each 50 ms frame, dB.
std::vector<double> niveaux(const std::vector<float>& x) {
    std::vector<double> n;
    for (std::size_t i = 0; i + 2205 <= x.size(); i += 2205) {
        double e = 0;
        for (std::size_t k = i; k < i + 2205; ++k) e += x[k] * x[k];
        n.push_back(10 * std::log10(e / 2205 + 1e-12));
    }
    return n;
}

// The natural voice's units alone, without the database of its recordings.
void unitesSeules(const essai::Dossier& d) {
    for (const auto& e : essai::fs::directory_iterator(voixNaturelle))
        if (e.path().filename().string().rfind("base.", 0) != 0)
            essai::fs::create_symlink(e.path(), d / e.path().filename().string());
}

TEST(pieces, en_pieces_comme_d_un_bloc) {
    essai::Dossier unites;
    unitesSeules(unites);
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    ASSERT_TRUE(voix.charger(unites.chemin().string(), faute));
    ASSERT_GT(voxcat::couperTexte(texte).size(), 5u) << "the text must be said in several pieces";
    const struct {
        const char* quoi;
        double vitesse, hauteur, volume;
        bool monotone;
    } cas[] = {
        {"monotone", 1, 1, 1, true},
        {"intonation", 1, 1, 1, false},
        {"intonation, faster, higher, softer", 1.7, 1.3, 0.6, false},
        {"slower and lower, monotone", 0.6, 0.8, 1, true},
    };
    for (const auto& c : cas) {
        voxcat::Reglages r;
        r.vitesse = c.vitesse, r.hauteur = c.hauteur, r.volume = c.volume, r.monotone = c.monotone;
        const std::vector<std::int16_t> bloc = dEntree(voix, r);
        std::vector<std::int16_t> pieces;
        std::string erreur;
        ASSERT_TRUE(voxcat::direTexte(voix, texte, r, pieces, erreur)) << erreur;
        ASSERT_GT(bloc.size(), 44100u) << c.quoi;
        if (c.monotone && c.vitesse == 1 && c.hauteur == 1 && c.volume == 1) {
            EXPECT_TRUE(pieces == bloc) << c.quoi << ": the very samples";
            continue;
        }
        // PSOLA lays its periods from each piece's start, so samples differ
        // in phase: the ear's measures are compared, frame by frame (the
        // tracker's own slips on a period laid a little otherwise allowed).
        EXPECT_NEAR(static_cast<double>(pieces.size()), static_cast<double>(bloc.size()), 441) << c.quoi;
        const std::vector<float> x = flottants(bloc), y = flottants(pieces);
        const std::vector<double> nx = niveaux(x), ny = niveaux(y);
        const double haut = *std::max_element(nx.begin(), nx.end());
        std::size_t forts = 0, ecarts = 0;
        for (std::size_t i = 0; i < std::min(nx.size(), ny.size()); ++i) {
            if (nx[i] < haut - 40) continue;
            ++forts;
            if (std::fabs(nx[i] - ny[i]) > 3) ++ecarts;
        }
        EXPECT_LE(ecarts, forts / 50) << c.quoi << ": frames whose level moved by more than 3 dB, of " << forts;
        const voxcat::SuiviF0 fx = voxcat::suivreF0(x.data(), x.size(), 44100);
        const voxcat::SuiviF0 fy = voxcat::suivreF0(y.data(), y.size(), 44100);
        std::size_t voises = 0, faux = 0;
        std::vector<double> ecart;
        for (std::size_t i = 0; i < std::min(fx.f0.size(), fy.f0.size()); ++i) {
            if (fx.f0[i] <= 0 || fy.f0[i] <= 0) continue;
            ++voises;
            ecart.push_back(std::fabs(12 * std::log2(fx.f0[i] / fy.f0[i])));
            if (ecart.back() > 1) ++faux;
        }
        ASSERT_GT(voises, 200u) << c.quoi;
        std::nth_element(ecart.begin(), ecart.begin() + ecart.size() / 2, ecart.end());
        EXPECT_LT(ecart[ecart.size() / 2], 0.1) << c.quoi << ": the median pitch step, semitones";
        EXPECT_LE(faux, voises / 50) << c.quoi << ": voiced frames whose pitch moved by more than a semitone, of "
                                     << voises;
    }
}

// Spoken from the database, stretch by stretch between pauses: the very
// samples whether the text comes whole or in pieces.
TEST(pieces, de_la_base_en_pieces_comme_d_un_bloc) {
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    ASSERT_TRUE(voix.charger(voixNaturelle, faute));
    voxcat::Reglages r;
    r.monotone = true;
    const std::vector<std::int16_t> bloc = dEntree(voix, r);
    std::vector<std::int16_t> pieces;
    std::string erreur;
    ASSERT_TRUE(voxcat::direTexte(voix, texte, r, pieces, erreur)) << erreur;
    ASSERT_GT(bloc.size(), 44100u);
    EXPECT_TRUE(pieces == bloc);
}

// Said from the database, a text starts at its first sound: the silence a
// recording holds before a stop or an /l/ (30 to 50 ms), and the click and
// faint murmur before a sonorant, are not waited through; a fricative keeps
// its whole noise; what is kept before the sound rises from nothing, unclicked.
TEST(pieces, de_la_base_le_texte_commence_a_son_premier_son) {
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    ASSERT_TRUE(voix.charger(voixNaturelle, faute));
    struct Cas {
        std::string texte;
        double auPlus, auMoins;  // ms before the first sample above -30 dBFS
    };
    for (const Cas& c : std::vector<Cas>{{"Bonjour.", 20, 0},  // its /b/'s voice bar
                                         {"Le petit chat dort.", 8, 0},  // 18 ms of murmur before its /l/
                                         {"Il fait beau.", 8, 0},
                                         {"« Pourquoi ? »", 20, 0},
                                         {"Fais attention.", 120, 30},  // its /f/, under -30 dBFS a while
                                         {"Six cent quarante-deux.", 80, 30}}) {
        std::vector<std::int16_t> son;
        std::string erreur;
        ASSERT_TRUE(voxcat::direTexte(voix, c.texte, voxcat::Reglages{}, son, erreur)) << erreur;
        const auto fort = std::find_if(son.begin(), son.end(), [](std::int16_t v) { return std::abs(v) > 1036; });
        ASSERT_NE(fort, son.end()) << c.texte;
        const double ms = (fort - son.begin()) * 1000.0 / 44100;
        EXPECT_LE(ms, c.auPlus) << c.texte;
        EXPECT_GE(ms, c.auMoins) << c.texte;
        EXPECT_LT(std::abs(int{son[0]}), 50) << c.texte;
        // The lead-in, up to the sound itself (a burst or a bright vowel may
        // step harder once it has begun), within the first 10 ms.
        const std::size_t avant = std::min<std::size_t>(441, fort - son.begin());
        int saut = 0;
        for (std::size_t k = 1; k < avant; ++k) saut = std::max(saut, std::abs(son[k] - son[k - 1]));
        EXPECT_LT(saut, 300) << c.texte << ": the largest step from one sample to the next before the first sound";
    }
}

// A stop given up a piece said from the database where it stood (the
// speech module's next message waits for nothing); unset, it changes nothing.
TEST(pieces, de_la_base_un_arret_abandonne_la_piece) {
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    ASSERT_TRUE(voix.charger(voixNaturelle, faute));
    const std::string phrase = "Le petit chat dort sur le canapé pendant que la pluie tombe.";
    std::vector<std::int16_t> entier;
    std::string erreur;
    ASSERT_TRUE(voxcat::direTexte(voix, phrase, voxcat::Reglages{}, entier, erreur)) << erreur;
    for (const bool arrete : {true, false}) {
        std::atomic<bool> arret{arrete};
        voxcat::ParoleEnPieces parole(voix, voxcat::Reglages{}, false, &arret);
        std::vector<std::int16_t> son;
        EXPECT_EQ(parole.dire(phrase, son, erreur), !arrete) << erreur;
        if (arrete) {
            EXPECT_EQ(erreur, voxcat::pieceArretee);
            EXPECT_TRUE(son.empty());
        } else {
            parole.finir(son);
            EXPECT_TRUE(son == entier);
        }
    }
}

TEST(pieces, ou_le_texte_est_coupe) {
    std::string longue;
    while (longue.size() < 2500) longue += "mot, ";
    std::string sansEspace;
    while (sansEspace.size() < 2500) sansEspace += "é";
    const struct {
        const char* quoi;
        std::string texte;
        std::size_t longueur;
        std::vector<std::size_t> fins;
    } cas[] = {
        {"nothing", "", 600, {}},
        {"one sentence", "Bonjour.", 600, {8}},
        {"sentences, the rest", "Oui ? « Non ! » Peut-être", 600, {5, 14, 28}},
        {"a decimal point ends nothing", "Il a 3.5 ans. Oui.", 600, {13, 18}},
        {"a blank line ends a paragraph", "Titre\n\nTexte.", 600, {6, 13}},
        {"a long sentence after its commas", "un, deux, trois quatre, cinq six sept.", 16, {9, 23, 38}},
        {"no comma: at a space", "un deux trois quatre cinq", 12, {7, 13, 25}},
    };
    for (const auto& c : cas) EXPECT_EQ(voxcat::couperTexte(c.texte, c.longueur), c.fins) << c.quoi;
    // For speech that must start at once, the first sentence after its first
    // clause too, when words lie on both sides of the comma.
    const struct {
        const char* quoi;
        std::string texte;
        std::size_t longueur;
        std::vector<std::size_t> fins;
    } premieres[] = {
        {"its first clause", "Il fait beau, le chat dort, la pluie tombe. Oui, non.", 600, {13, 43, 53}},
        {"a semicolon", "Oui; non.", 600, {4, 9}},
        {"a decimal comma cuts nothing", "Il a 3,5 ans, oui.", 600, {13, 18}},
        {"no words before", ", bonjour.", 600, {10}},
        {"no words after", "Bonjour, .", 600, {10}},
        {"no clause", "Bonjour a tous.", 600, {15}},
        {"a long sentence, then its commas", "un, deux, trois quatre, cinq six sept.", 16, {3, 15, 28, 38}},
    };
    for (const auto& c : premieres)
        EXPECT_EQ(voxcat::couperTexte(c.texte, c.longueur, true), c.fins) << c.quoi;
    // A message of millions of commas after one word is looked through once, not once per comma.
    std::string virgules = "a";
    while (virgules.size() < 4000000) virgules += ", ";
    EXPECT_EQ(voxcat::couperTexte(virgules, 600, true), voxcat::couperTexte(virgules, 600, false));
    // However long a line, no piece is longer than asked, and a piece never
    // starts inside a character.
    for (const std::string& t : {longue, sansEspace}) {
        const std::vector<std::size_t> fins = voxcat::couperTexte(t, 600);
        std::size_t debut = 0;
        for (std::size_t f : fins) {
            EXPECT_LE(f - debut, 600u);
            EXPECT_NE(static_cast<unsigned char>(t[f - 1 + 1 == t.size() ? 0 : f]) & 0xC0, 0x80u);
            debut = f;
        }
        EXPECT_EQ(fins.back(), t.size());
    }
}

}  // namespace
