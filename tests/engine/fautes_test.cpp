// voxcat when files fail: the message, the exit status and what is left on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "outils_test.h"

namespace {

using essai::Dossier;
using essai::octets;

const std::string preambule = octets({0x80, 0x02});
const std::string ancienSon = "an earlier rendu1.wav";

essai::Resultat voxcat(const Dossier& d, std::vector<std::string> args = {"vocal.txt"}, bool sansDroits = false) {
    return essai::lancer(VOXCAT_BIN, args, d.chemin(), sansDroits);
}

TEST(fautes, unite_manquante_ou_dossier) {
    for (bool dossier : {false, true}) {
        Dossier d;
        d.ecrire("ab.dp", octets({0x40, 0x04}));
        if (dossier) std::filesystem::create_directory(d / "cd.dp");
        d.ecrire("vocal.txt", "ab cd ab");
        d.ecrire("rendu1.wav", ancienSon);
        const auto r = voxcat(d);
        EXPECT_EQ(r.statut, 1);
        EXPECT_EQ(r.sortie,
                  "lettre debut est 97\nlettre debut est 98\npassemoi est ab.dp\n"
                  "lettre debut est 32\npassemoi est  .dp\nCe fichier ne va pas  .dp\n");
        EXPECT_EQ(d.lire("tampon.dp"), preambule + octets({0x40, 0x04}));
        EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
        // With the space unit there, the failing unit is cd.dp.
        d.ecrire(" .dp", "");
        const auto r2 = voxcat(d);
        EXPECT_EQ(r2.statut, 1);
        const std::string fin = "passemoi est cd.dp\nCe fichier ne va pas cd.dp\n";
        ASSERT_GE(r2.sortie.size(), fin.size());
        EXPECT_EQ(r2.sortie.substr(r2.sortie.size() - fin.size()), fin);
        EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
    }
}

TEST(fautes, texte_absent_illisible_ou_sans_argument) {
    const struct {
        const char* quoi;
        std::vector<std::string> args;
    } cas[] = {
        {"no argument", {}},
        {"missing text", {"absent.txt"}},
        {"a directory as the text", {"."}},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("rendu1.wav", ancienSon);
        const auto r = voxcat(d, c.args);
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_EQ(r.sortie, "") << c.quoi;
        EXPECT_EQ(d.lire("tampon.dp"), preambule) << c.quoi;
        EXPECT_EQ(d.lire("rendu1.wav"), ancienSon) << c.quoi;
    }
}

TEST(fautes, fichiers_ecrits_qui_echouent) {
    // Each case breaks one file the program writes; the run must name it and end 1.
    const struct {
        const char* quoi;
        void (*casser)(const Dossier&);
        const char* message;
    } cas[] = {
        {"buffer file on a full disk",
         [](const Dossier& d) { std::filesystem::create_symlink("/dev/full", d / "tampon.dp"); },
         "Ce fichier ne va pas tampon.dp\n"},
        {"buffer file is a directory",
         [](const Dossier& d) { std::filesystem::create_directory(d / "tampon.dp"); },
         "Ce fichier ne va pas tampon.dp\n"},
        {"sound file on a full disk",
         [](const Dossier& d) { std::filesystem::create_symlink("/dev/full", d / "rendu1.wav"); },
         "Ce fichier ne va pas rendu1.wav\n"},
        {"sound file is a directory",
         [](const Dossier& d) { std::filesystem::create_directory(d / "rendu1.wav"); },
         "Ce fichier ne va pas rendu1.wav\n"},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("ab.dp", octets({0x40, 0x04}));
        d.ecrire("vocal.txt", "");
        c.casser(d);
        const auto r = voxcat(d);
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_EQ(r.sortie, c.message) << c.quoi;
    }
}

TEST(fautes, dossier_en_lecture_seule) {
    Dossier d;
    d.ecrire("ab.dp", octets({0x40, 0x04}));
    d.ecrire("vocal.txt", "ab");
    essai::lectureSeule(d.chemin());
    const auto r = voxcat(d, {"vocal.txt"}, true);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "Ce fichier ne va pas tampon.dp\n");
    EXPECT_FALSE(d.existe("rendu1.wav"));
}

TEST(fautes, son_en_lecture_seule) {
    // The buffer file can be written but the sound file cannot.
    Dossier d;
    d.ecrire("ab.dp", octets({0x40, 0x04}));
    d.ecrire("vocal.txt", "ab");
    d.ecrire("rendu1.wav", ancienSon);
    std::filesystem::permissions(d.chemin(), std::filesystem::perms::all);
    std::filesystem::permissions(d / "rendu1.wav", std::filesystem::perms::owner_read);
    const auto r = voxcat(d, {"vocal.txt"}, true);
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.sortie.find("Ce fichier ne va pas rendu1.wav\n"), std::string::npos);
    EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
}

TEST(fautes, trop_d_echantillons_pour_un_en_tete) {
    // 8,454,660 pairs of 254 samples, plus the preamble, pass 2,147,483,629 by 13.
    Dossier d;
    {
        std::ofstream f(d / "ab.dp", std::ios::binary);
        const std::string paire = octets({128, 254});
        std::string bloc;
        for (int i = 0; i < 4096; ++i) bloc += paire;
        long reste = 8454660;
        for (; reste >= 4096; reste -= 4096) f << bloc;
        for (; reste > 0; --reste) f << paire;
    }
    d.ecrire("vocal.txt", "ab");
    d.ecrire("rendu1.wav", ancienSon);
    const auto r = voxcat(d);
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.sortie.find("Trop long: tampon.dp donnerait 2147483642 echantillons"), std::string::npos) << r.sortie;
    EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
}

}  // namespace
