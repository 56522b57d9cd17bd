// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat run as a program: trace lines, the buffer file, the WAV file and the exit status.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <map>

#include "outils_test.h"

namespace {

using essai::Dossier;
using essai::octets;

const std::string entete34 = octets({'R', 'I', 'F', 'F', 104, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                     16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,
                                     2, 0, 16, 0, 'd', 'a', 't', 'a', 68, 0, 0, 0});

// The 68 bytes of the preamble, a rise to 192 over 12 and a fall to 64 over 20.
const std::string echantillons34 = octets({
    0x80, 0x00, 0x80, 0x00, 0x30, 0x01, 0x42, 0x02, 0x01, 0x04, 0xDA, 0x07, 0x81, 0x0C, 0x19, 0x13,
    0xE6, 0x2C, 0x7E, 0x33, 0x25, 0x38, 0xFE, 0x3B, 0xBD, 0x3D, 0xCF, 0x3E, 0x1E, 0x3C, 0xF7, 0x3B,
    0x6A, 0x39, 0x55, 0x37, 0x8A, 0x35, 0xCB, 0x31, 0xC3, 0x2C, 0x04, 0x25, 0xF5, 0x1C, 0xCE, 0x10,
    0x31, 0xEF, 0x0A, 0xE3, 0xFB, 0xDA, 0x3C, 0xD3, 0x34, 0xCE, 0x75, 0xCA, 0xAA, 0xC8, 0x95, 0xC6,
    0x08, 0xC4, 0xE1, 0xC3});

essai::Resultat voxcat(const Dossier& d, std::vector<std::string> args = {"vocal.txt"}) {
    return essai::lancer(VOXCAT_BIN, args, d.chemin());
}

TEST(voxcat, exemple_complet_octet_pour_octet) {
    Dossier d;
    d.ecrire("ab.dp", octets({0xC0, 0x0C, 0x40, 0x14}));
    d.ecrire("vocal.txt", "ab");
    const auto r = voxcat(d);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "lettre debut est 97\nlettre debut est 98\npassemoi est ab.dp\n");
    EXPECT_EQ(d.lire("tampon.dp"), octets({0x80, 0x02, 0xC0, 0x0C, 0x40, 0x14}));
    EXPECT_EQ(d.lire("rendu1.wav"), entete34 + echantillons34);

    const auto son = essai::lireSon(d / "rendu1.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_EQ(son.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_EQ(son.canaux, 1);
    EXPECT_EQ(son.trames, 34);
    EXPECT_EQ(son.echantillons[0], 128);  // the rest level is heard as 128, not 0
}

TEST(voxcat, texte_vide_donne_le_preambule) {
    Dossier d;
    d.ecrire("vocal.txt", "");
    const auto r = voxcat(d);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "");
    EXPECT_EQ(d.lire("tampon.dp"), octets({0x80, 0x02}));
    const std::string wav = d.lire("rendu1.wav");
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(wav.substr(4, 4), octets({40, 0, 0, 0}));
    EXPECT_EQ(wav.substr(40, 4), octets({4, 0, 0, 0}));
    EXPECT_EQ(wav.substr(44), octets({0x80, 0x00, 0x80, 0x00}));
}

// Every unit holds one distinct pair code, so the buffer file tells which were appended.
class Assemblage : public ::testing::Test {
protected:
    Dossier d;
    std::map<std::string, std::string> unites;
    void SetUp() override {
        int i = 1;
        for (const char* nom : {"ab", "cd", "de", "Ab", "aB", "AB", " ", "ac", "xy"}) {
            unites[nom] = octets({i, i});
            d.ecrire(std::string(nom) + ".dp", unites[nom]);
            ++i;
        }
    }
};

TEST_F(Assemblage, paires_et_espaces) {
    const struct {
        const char* quoi;
        std::string texte;
        std::vector<std::string> appels;
    } cas[] = {
        {"one pair", "ab", {"ab"}},
        {"odd letter dropped at the end", "abc", {"ab"}},
        {"two pairs", "abcd", {"ab", "cd"}},
        {"odd word loses its last letter at the space", "abc de", {"ab", " ", "de"}},
        {"one-letter word", "a b", {" "}},
        {"two spaces", "ab  ab", {"ab", " ", " ", "ab"}},
        {"punctuation keeps the pair", "a-b", {"ab"}},
        {"digits keep the pair", "a1b", {"ab"}},
        {"line feed keeps the pair", "a\nb", {"ab"}},
        {"CR and tab are neither letters nor spaces", "a\r\tb", {"ab"}},
        {"case names other units", "Ab aB AB", {"Ab", " ", "aB", " ", "AB"}},
        {"UTF-8 accent bytes take no part", "a\xC3\xA9" "c", {"ac"}},
        {"NUL and high bytes take no part", std::string("x\0\x80\xFFy", 5), {"xy"}},
        {"a letter held across a line feed", "de\na\nb\n", {"de", "ab"}},
        {"a pair across the text's 16 KiB read", std::string(16383, '-') + "ab", {"ab"}},
    };
    for (const auto& c : cas) {
        d.ecrire("vocal.txt", c.texte);
        const auto r = voxcat(d);
        std::string tampon = octets({0x80, 0x02});
        for (const auto& u : c.appels) tampon += unites.at(u);
        EXPECT_EQ(r.statut, 0) << c.quoi;
        EXPECT_EQ(d.lire("tampon.dp"), tampon) << c.quoi;
        // The trace lines of the units come right after the letter that calls
        // them: the tests' pairing rule, checked here against the table.
        EXPECT_EQ(essai::unitesAppelees(c.texte), c.appels) << c.quoi;
        EXPECT_EQ(r.sortie, essai::traceVoxcat(c.texte)) << c.quoi;
    }
}

TEST_F(Assemblage, ligne_de_l_espace) {
    d.ecrire("vocal.txt", " ");
    const auto r = voxcat(d);
    EXPECT_EQ(r.sortie, "lettre debut est 32\npassemoi est  .dp\n");  // two spaces before ".dp"
}

TEST(voxcat, unites_de_tous_octets) {
    // Units of any bytes: 255s, odd lengths and empty files, pairing across unit boundaries.
    const struct {
        const char* quoi;
        std::string ab, cd;
        int echantillons;  // worked out by hand from the pair rule
    } cas[] = {
        {"empty unit adds nothing", "", octets({0x40, 0x0A}), 2 + 10},
        {"odd unit shifts the next one", octets({0x40}), octets({0x05, 0x30, 0x07}), 2 + 5 + 7},
        {"lone byte at the end is dropped", octets({0x40, 0x03, 0x50}), "", 2 + 3},
        {"255 repeats the last pair", octets({0x40, 0x03, 0xFF, 0xFF}), "", 2 + 3 + 3 + 3},
        {"255 inside a pair is passed over", octets({0x40, 0xFF, 0x03}), octets({0xFF}), 2 + 3 + 3},
        {"duration codes 0 and 1 give one sample", octets({0x10, 0x00, 0x20, 0x01}), "", 2 + 1 + 1},
        {"all 255", std::string(7, '\xFF'), "", 2 * 8},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("ab.dp", c.ab);
        d.ecrire("cd.dp", c.cd);
        d.ecrire("vocal.txt", "abcd");
        EXPECT_EQ(voxcat(d).statut, 0) << c.quoi;
        const auto son = essai::lireSon(d / "rendu1.wav");
        ASSERT_TRUE(son.lu) << c.quoi;
        EXPECT_EQ(son.trames, c.echantillons) << c.quoi;
        EXPECT_EQ(d.lire("rendu1.wav").size(), 44u + 2u * c.echantillons) << c.quoi;
    }
}

TEST(voxcat, unites_de_tous_octets_repetees) {
    // The same units again and again: the header's count must still match
    // the samples that follow it, whatever each unit leaves open behind it.
    const std::string unites[][2] = {
        {"", octets({0x40, 0x0A})},
        {octets({0x40}), octets({0x05, 0x30, 0x07})},
        {octets({0x40, 0x03, 0x50}), ""},
        {octets({0x40, 0x03, 0xFF, 0xFF}), octets({0x20, 0x04})},
        {octets({0x40, 0xFF, 0x03}), octets({0xFF})},
        {octets({0x10, 0x00, 0x20, 0x01}), octets({0x30, 0x05, 0x31})},
        {std::string(7, '\xFF'), octets({0x70, 0x06})},
    };
    for (const auto& u : unites) {
        Dossier d;
        d.ecrire("ab.dp", u[0]);
        d.ecrire("cd.dp", u[1]);
        d.ecrire("vocal.txt", "abcdabcdcdcdabab\nabab");
        EXPECT_EQ(voxcat(d).statut, 0);
        const auto son = essai::lireSon(d / "rendu1.wav");
        ASSERT_TRUE(son.lu);
        EXPECT_EQ(d.lire("rendu1.wav").size(), 44u + 2u * static_cast<std::size_t>(son.trames));
        EXPECT_EQ(d.lire("tampon.dp"), octets({0x80, 0x02}) + u[0] + u[1] + u[0] + u[1] + u[1] + u[1] + u[0] + u[0] + u[0] + u[0]);
    }
}

TEST(voxcat, rendu_comme_dp_a_wav) {
    // A unit met again is copied, not drawn again: "rendu1.wav" must still be
    // what rendering "tampon.dp" on its own gives (dp-a-wav, which has no
    // plan of the units). Units of whole pairs, of odd length, with 255s,
    // empty, long enough to cross the output buffer, and links.
    std::string longue;
    for (int i = 0; i < 6000; ++i) longue += octets({(i * 37) % 255, 1 + (i * 11) % 40});
    const struct {
        const char* nom;
        std::string octets;
    } unites[] = {
        {"ab.dp", octets({0xC0, 0x0C, 0x40, 0x14, 0x80, 0x03})},
        {"cd.dp", octets({0x20, 0x01, 0x21, 0x02, 0x22, 0x01})},
        {"ef.dp", octets({0x90})},
        {"gh.dp", octets({0x33, 0x05, 0xFF, 0x44, 0x06})},
        {"ij.dp", ""},
        {"kl.dp", longue},
        {"mn.dp", octets({0x10, 0xFE, 0xF0, 0xFE, 0x80, 0xFE})},
        {" .dp", octets({0x80, 0x08, 0x81, 0x01})},
    };
    Dossier d;
    for (const auto& u : unites) d.ecrire(u.nom, u.octets);
    std::filesystem::create_symlink("ab.dp", d / "AB.dp");
    std::string texte;
    const char* mots[] = {"abcd", "cdab", "efab", "ghcd", "ijab", "klab", "ABkl", "abefcd", "efef", "cdcdcd"};
    for (int i = 0; i < 300; ++i) texte += std::string(mots[(i * 7) % 10]) + (i % 3 ? " " : "\n");
    texte += "mnmn";  // the last unit copied from the store, long enough to go out by writev at the very end
    d.ecrire("vocal.txt", texte);
    ASSERT_EQ(voxcat(d).statut, 0);
    const auto r = essai::lancer(DP_A_WAV_BIN, {"tampon.dp", "seul.wav"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string rendu = d.lire("rendu1.wav"), seul = d.lire("seul.wav");
    EXPECT_GT(rendu.size(), 1000000u);
    EXPECT_TRUE(rendu == seul) << rendu.size() << " bytes against " << seul.size();
}

TEST(voxcat, octet_255_apres_le_preambule) {
    // The preamble pair is closed, so a lone 255 repeats it: two more samples at rest.
    Dossier d;
    d.ecrire("vocal.txt", "ab");
    d.ecrire("ab.dp", octets({0xFF}));
    EXPECT_EQ(voxcat(d).statut, 0);
    EXPECT_EQ(d.lire("rendu1.wav").substr(44), octets({0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0}));
}

TEST(voxcat, texte_de_50_mo) {
    // One pair every KiB on a single 50 MiB line: long lines, many appends, a large trace.
    Dossier d;
    d.ecrire("ab.dp", octets({0x40, 0x04}));
    const std::string bloc = "ab" + std::string(1022, '.');
    std::string texte;
    texte.reserve(bloc.size() * 51200);
    for (int i = 0; i < 51200; ++i) texte += bloc;
    d.ecrire("vocal.txt", texte);
    const auto r = essai::lancer("/bin/sh", {"-c", std::string(VOXCAT_BIN) + " vocal.txt > /dev/null"}, d.chemin());
    EXPECT_EQ(r.statut, 0);
    const std::string tampon = d.lire("tampon.dp");
    EXPECT_EQ(tampon.size(), 2u + 2u * 51200);
    EXPECT_EQ(tampon.substr(tampon.size() - 4), octets({0x40, 0x04, 0x40, 0x04}));
    const auto son = essai::lireSon(d / "rendu1.wav");
    EXPECT_TRUE(son.lu);
    EXPECT_EQ(son.trames, 2 + 4 * 51200);
}

}  // namespace
