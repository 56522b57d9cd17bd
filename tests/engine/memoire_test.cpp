// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory renderer against the real voxcat: the same samples as the
// rendu1.wav it writes in a laid-out directory, whole or in pieces.
#include <gtest/gtest.h>

#include <random>

#include "memoire.h"
#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = std::filesystem;

// A voice of awkward units: odd lengths, empty ones, bytes that are no code
// (255) where a pair is open or not, so that pairs straddle units.
void voixMelangee(const Dossier& v, const std::string& sauf = "") {
    auto unite = [](int i) {
        std::string s;
        // Lengths run from 0 to 8, plus 41 when i divides by 13: unit 9 is empty, unit 13 has 4 +
        // 41 = 45 bytes.
        const int n = i % 9 + (i % 13 == 0 ? 41 : 0);
        // When i divides by 4, bytes 3, 8, 13 and so on are 255; the sum modulo 256 can give 255
        // elsewhere too.
        for (int k = 0; k < n; ++k) s += static_cast<char>(k % 5 == 3 && i % 4 == 0 ? 255 : (i * 31 + k * 17) % 256);
        return s;
    };
    // i advances for the pair left out too, so the other units keep the same bytes whichever pair
    // is missing.
    int i = 0;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b, ++i)
            if (std::string{a, b} != sauf) v.ecrire(std::string{a, b} + ".dp", unite(i));
    // Seven codes, then 255. With no pair open before, the seventh code opens one and the 255 is
    // passed over inside it; with one open, the seven codes leave none open and the 255 repeats
    // the last pair.
    v.ecrire("espace.dp", unite(7) + "\xff");
}

// What voxcat writes for the text in a directory laid out with the voice.
essai::Son parVoxcat(const fs::path& voix, const std::string& texte, essai::Resultat* r = nullptr) {
    Dossier d;
    essai::disposerVoix(voix, d.chemin());
    d.ecrire("texte.txt", texte);
    const auto fin = essai::lancer(VOXCAT_BIN, {"texte.txt"}, d.chemin());
    if (r) *r = fin;
    return essai::lireSon(d / "rendu1.wav");
}

// Renders texte cut at coupures, offsets that must rise and stay within the text. The samples of
// the pieces gather in one s, and the last piece runs from the last cut to the end, so no cuts
// means the whole text at once.
std::vector<std::int16_t> enMemoire(voxcat::RenduMemoire& rendu, const std::string& texte,
                                    const std::vector<std::size_t>& coupures) {
    std::vector<std::int16_t> s;
    voxcat::Faute faute;
    std::size_t debut = 0;
    for (std::size_t fin : coupures) {
        EXPECT_TRUE(rendu.rendre(std::string_view(texte).substr(debut, fin - debut), s, faute)) << faute.nom;
        debut = fin;
    }
    EXPECT_TRUE(rendu.rendre(std::string_view(texte).substr(debut), s, faute)) << faute.nom;
    return s;
}

TEST(RenduMemoire, les_echantillons_de_voxcat_entier_ou_en_morceaux) {
    Dossier melangee;
    voixMelangee(melangee);
    const fs::path vraie = fs::path(VOXCAT_SOURCE_DIR) / "voix" / "espeak";
    std::string long_;
    // A fixed seed, and a remainder instead of a library distribution, give the same text on each
    // platform.
    std::mt19937 alea(7);
    const std::string choix = "abcdefghijklmnopqrstuvwxyzABZ   ,.\n\xc3\xa9";
    while (long_.size() < 40000) long_ += choix[alea() % choix.size()];
    // The 16383 dots make x the last byte of the first 16384 and y the first byte of the next. The
    // string holding a zero byte is given its length, 5, or it would stop after x.
    const struct {
        const char* quoi;
        fs::path voix;
        std::string texte;
    } cas[] = {
        {"nothing", melangee.chemin(), ""},
        {"one letter, dropped", melangee.chemin(), "a"},
        {"pairs in any case", melangee.chemin(), "ab Ab aB AB zz"},
        {"an odd letter dropped by the space", melangee.chemin(), "abc de  f"},
        {"a pair across other bytes", melangee.chemin(), "a1b,c\nd" + std::string("x\0\x80\xffy", 5)},
        {"a pair across voxcat's 16 KiB read", melangee.chemin(), std::string(16383, '.') + "xy ab"},
        {"a long text", melangee.chemin(), long_},
        {"the espeak voice", vraie, "bonjour a tous il fx bo hhhhhh le qa dhohrh"},
        {"the natural voice", vraie.parent_path() / "naturelle", "bonjour a tous il fx bo hhhhhh le qa dhohrh"},
    };
    for (const auto& c : cas) {
        voxcat::VoixEnMemoire voix;
        voxcat::Faute faute;
        ASSERT_TRUE(voix.charger(c.voix.string(), faute)) << c.quoi;
        const essai::Son attendu = parVoxcat(c.voix, c.texte);
        ASSERT_TRUE(attendu.lu) << c.quoi;
        voxcat::RenduMemoire rendu(voix);
        EXPECT_TRUE(enMemoire(rendu, c.texte, {}) == attendu.echantillons) << c.quoi << ": whole";
        // In pieces: one byte at a time for short texts, at random cuts for long ones.
        std::vector<std::size_t> coupures;
        // Cuts start at 1 and stay below the size, so an empty text or a single letter gets none.
        for (std::size_t k = 1; k < c.texte.size(); k += c.texte.size() < 100 ? 1 : 1 + alea() % 3000)
            coupures.push_back(k);
        // The same renderer serves twice: it must be back at its start, or what the whole
        // rendering left could change the first samples.
        rendu.recommencer();
        EXPECT_TRUE(enMemoire(rendu, c.texte, coupures) == attendu.echantillons) << c.quoi << ": in pieces";
    }
}

TEST(RenduMemoire, une_unite_manquante_nommee_comme_voxcat) {
    Dossier v;
    voixMelangee(v, "cd");
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    // A voice with a pair missing still loads; the fault comes only when a text asks for that
    // pair.
    ASSERT_TRUE(voix.charger(v.chemin().string(), faute));
    essai::Resultat r;
    parVoxcat(v.chemin(), "ab Cd ef", &r);
    EXPECT_EQ(r.statut, 1);

    voxcat::RenduMemoire rendu(voix);
    std::vector<std::int16_t> s, avant;
    EXPECT_FALSE(rendu.rendre("ab Cd ef", s, faute));
    const std::string message = voxcat::messageFaute(faute);
    EXPECT_EQ(message, "Ce fichier ne va pas Cd.dp\n");
    ASSERT_GE(r.sortie.size(), message.size());
    // Only the end of voxcat's output is compared, since its trace comes before the message.
    EXPECT_EQ(r.sortie.substr(r.sortie.size() - message.size()), message);
    // What came before the missing unit is there.
    voxcat::RenduMemoire autre(voix);
    // The text stops after the space, whose unit is rendered before the missing Cd.
    ASSERT_TRUE(autre.rendre("ab ", avant, faute));
    EXPECT_TRUE(s == avant);
}

TEST(VoixEnMemoire, un_dossier_sans_voix) {
    Dossier vide;
    // A pair's unit alone does not make a voice: without espace.dp the directory is refused.
    vide.ecrire("aa.dp", "\x80\x02");
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    EXPECT_FALSE(voix.charger(vide.chemin().string(), faute));
    EXPECT_EQ(voxcat::messageFaute(faute), "Pas de voix dans " + vide.chemin().string() + " (espace.dp manque)\n");
}

}  // namespace
