// SPDX-License-Identifier: GPL-3.0-or-later
// dp-a-dpa and dpa-a-dp run as programs: text form, round trips, bad text and failing files.
#include <gtest/gtest.h>

#include <filesystem>

#include "outils_test.h"

namespace {

using essai::Dossier;
using essai::octets;

// No file name is passed, so patron.dp and patron.dpa are found through the working directory,
// which is the one d holds.
essai::Resultat dump(const Dossier& d, bool sansDroits = false) {
    return essai::lancer(DP_A_DPA_BIN, {}, d.chemin(), sansDroits);
}
essai::Resultat build(const Dossier& d, bool sansDroits = false) {
    return essai::lancer(DPA_A_DP_BIN, {}, d.chemin(), sansDroits);
}

// Counts the direct entries of the directory, whatever their names, so a stray output or temporary
// file shows up as one too many.
int fichiers(const Dossier& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(d.chemin())) ++n;
    return n;
}

TEST(patron, aller_retour_de_tous_les_codes) {
    Dossier d;
    std::string unite, texte;
    // Pairs run from 0 254 to 254 0, so each code is tried in both places. The loop stops at 254
    // because a dump never gives 255 back as a number.
    for (int i = 0; i <= 254; ++i) {
        unite += octets({i, 254 - i});
        texte += std::to_string(i) + " " + std::to_string(254 - i) + "\n";
    }
    d.ecrire("patron.dp", unite);
    auto r = dump(d);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie + r.erreurs, "");
    EXPECT_EQ(d.lire("patron.dpa"), texte);
    // With the first unit gone, the last comparison can only pass on bytes that the build wrote.
    std::filesystem::remove(d / "patron.dp");
    r = build(d);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie + r.erreurs, "");
    EXPECT_EQ(d.lire("patron.dp"), unite);
}

TEST(patron, octets_hors_code_au_vidage) {
    // The expected texts follow one rule: 255 where a pair would start writes the previous pair
    // again, or 0 0 if there is none, and 255 after a first code is skipped. So 10 20 FF FF in
    // hexadecimal gives 16 32 three times, and 40 FF 0A gives 64 10.
    const struct {
        const char* quoi;
        std::string unite, texte;
    } cas[] = {
        {"255 first dumps as 0 0", octets({0xFF, 0x30, 0x05}), "0 0\n48 5\n"},
        {"255 after a pair repeats it", octets({0x10, 0x20, 0xFF, 0xFF}), "16 32\n16 32\n16 32\n"},
        {"255 inside a pair leaves no trace", octets({0x40, 0xFF, 0x0A}), "64 10\n"},
        {"lone last code dropped", octets({0x01, 0x02, 0x03}), "1 2\n"},
        {"empty", "", ""},
    };
    for (const auto& c : cas) {
        // A fresh directory for each case keeps an earlier patron.dpa from being read as this
        // one's result.
        Dossier d;
        d.ecrire("patron.dp", c.unite);
        EXPECT_EQ(dump(d).statut, 0) << c.quoi;
        EXPECT_EQ(d.lire("patron.dpa"), c.texte) << c.quoi;
    }
}

TEST(patron, textes_acceptes) {
    // Only the order of the numbers counts, not the line breaks. 255 is accepted here although a
    // dump would not return it, so such a text does not survive a round trip. Minus zero passes as
    // 0, while -1 is refused in the next test.
    const struct {
        const char* quoi;
        std::string texte, unite;
    } cas[] = {
        {"four on one line", "1 2 3 4", octets({1, 2, 3, 4})},
        {"two to a line", "1 2\n3 4\n", octets({1, 2, 3, 4})},
        {"any white space", "\t 1\r\n\n2   3\v4\f", octets({1, 2, 3, 4})},
        {"255 builds the byte 255", "255 255\n", octets({255, 255})},
        {"signs and leading zeros", "+7 -0 007 0\n", octets({7, 0, 7, 0})},
        {"empty", "", ""},
        {"white space only", " \n\t\n", ""},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("patron.dpa", c.texte);
        const auto r = build(d);
        EXPECT_EQ(r.statut, 0) << c.quoi << r.erreurs;
        EXPECT_EQ(d.lire("patron.dp"), c.unite) << c.quoi;
    }
}

TEST(patron, texte_refuse_sans_toucher_l_unite) {
    const struct {
        const char* texte;
        const char* message;
    } cas[] = {
        {"1 2\n3 256\n", "patron.dpa ligne 2: \"256\" n'est pas un entier de 0 a 255\n"},
        {"1 -1\n", "patron.dpa ligne 1: \"-1\" n'est pas un entier de 0 a 255\n"},
        {"1 2\n\n3 x\n", "patron.dpa ligne 3: \"x\" n'est pas un entier de 0 a 255\n"},
        {"12abc 4\n", "patron.dpa ligne 1: \"12abc\" n'est pas un entier de 0 a 255\n"},
        {"99999999999999999999 1\n", "patron.dpa ligne 1: \"99999999999999999999\" n'est pas un entier de 0 a 255\n"},
        {"1 2\n3\n", "patron.dpa ligne 2: \"3\" n'a pas de code de duree\n"},
        {"- 5\n", "patron.dpa ligne 1: \"-\" n'est pas un entier de 0 a 255\n"},
    };
    for (const auto& c : cas) {
        Dossier d;
        // Any recognisable content will do, since the build does not need the old unit to be
        // valid; it must come through a refusal unchanged.
        d.ecrire("patron.dp", "the unit before");
        d.ecrire("patron.dpa", c.texte);
        const auto r = build(d);
        EXPECT_EQ(r.statut, 1) << c.texte;
        EXPECT_EQ(r.erreurs, c.message) << c.texte;
        EXPECT_EQ(r.sortie, "");
        EXPECT_EQ(d.lire("patron.dp"), "the unit before") << c.texte;
        // The two are the old unit and the text.
        EXPECT_EQ(fichiers(d), 2) << "no temporary file left: " << c.texte;
    }
}

TEST(patron, fichiers_qui_echouent) {
    const struct {
        const char* quoi;
        bool vidage;
        void (*preparer)(const Dossier&);
        const char* message;
        bool sansDroits;
    } cas[] = {
        {"dump: no unit file", true, [](const Dossier&) {}, "Ce fichier ne va pas patron.dp\n", false},
        {"dump: the unit file is a directory", true,
         [](const Dossier& d) { std::filesystem::create_directory(d / "patron.dp"); },
         "Ce fichier ne va pas patron.dp: un dossier, pas un fichier ordinaire\n", false},
        {"dump: read-only directory", true,
         [](const Dossier& d) {
             d.ecrire("patron.dp", octets({1, 2}));
             d.ecrire("patron.dpa", "the text before");
             essai::lectureSeule(d.chemin());
         },
         "Ce fichier ne va pas patron.dpa: Permission denied\n", true},
        {"build: no text", false, [](const Dossier&) {}, "Ce fichier ne va pas patron.dpa\n", false},
        {"build: read-only directory", false,
         [](const Dossier& d) {
             d.ecrire("patron.dpa", "1 2\n");
             essai::lectureSeule(d.chemin());
         },
         "Ce fichier ne va pas patron.dp: Permission denied\n", true},
    };
    for (const auto& c : cas) {
        Dossier d;
        c.preparer(d);
        const auto r = c.vidage ? dump(d, c.sansDroits) : build(d, c.sansDroits);
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_EQ(r.erreurs, c.message) << c.quoi;
        EXPECT_EQ(r.sortie, "") << c.quoi;
        if (d.existe("patron.dpa") && c.vidage) {
            EXPECT_EQ(d.lire("patron.dpa"), "the text before") << c.quoi;
        }
    }
    // A missing input touches no file.
    Dossier d;
    dump(d);
    build(d);
    EXPECT_EQ(fichiers(d), 0);
}

TEST(patron, mode_de_l_unite_garde) {
    Dossier d;
    d.ecrire("patron.dp", "x");
    // 0640 differs from both 0644, the usual mode of a new file, and 0600, that of a private
    // temporary file, so a lost mode would be seen.
    std::filesystem::permissions(d / "patron.dp", std::filesystem::perms(0640));
    d.ecrire("patron.dpa", "5 6\n");
    ASSERT_EQ(build(d).statut, 0);
    EXPECT_EQ(std::filesystem::status(d / "patron.dp").permissions(), std::filesystem::perms(0640));
}

}  // namespace
