// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat when files fail: the message, the exit status and what is left on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "outils_test.h"
#include "paire.h"

namespace {

using essai::Dossier;
using essai::octets;

const std::string preambule = octets({0x80, 0x02});
const std::string ancienSon = "an earlier rendu1.wav";

// The entries of the directory: a file left beside one written shows here.
std::size_t fichiers(const Dossier& d) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(d.chemin())) ++n;
    return n;
}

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

// A unit of n bytes that tells where each byte came from.
std::string motif(int n, int graine) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((i * 7 + graine) % 251);
    return s;
}

TEST(fautes, unite_qui_manque_apres_d_autres) {
    // Many units, all of them repeats, are already appended when one fails:
    // each must be in "tampon.dp" as it would be had it been written at once.
    const struct {
        const char* quoi;
        void (*casser)(const Dossier&);
        bool sansDroits;
    } cas[] = {
        {"missing", [](const Dossier&) {}, false},
        {"a directory", [](const Dossier& d) { std::filesystem::create_directory(d / "cd.dp"); }, false},
        {"unreadable",
         [](const Dossier& d) {
             d.ecrire("cd.dp", "xx");
             std::filesystem::permissions(d / "cd.dp", std::filesystem::perms::none);
         },
         true},
    };
    const std::string ab = motif(3000, 1), espace = motif(1000, 2);
    std::string texte, tampon = preambule;
    for (int i = 0; i < 40; ++i) {
        texte += "ab ";
        tampon += ab + espace;
    }
    texte += "A1b\ncd ab";
    tampon += ab;  // "Ab.dp", a link to ab.dp
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("ab.dp", ab);
        d.ecrire(" .dp", espace);
        std::filesystem::create_symlink("ab.dp", d / "Ab.dp");
        d.ecrire("vocal.txt", texte);
        d.ecrire("rendu1.wav", ancienSon);
        c.casser(d);
        std::filesystem::permissions(d.chemin(), std::filesystem::perms::all);
        const auto r = voxcat(d, {"vocal.txt"}, c.sansDroits);
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_EQ(r.sortie, essai::traceVoxcat(texte, 82) + "Ce fichier ne va pas cd.dp\n") << c.quoi;
        EXPECT_EQ(d.lire("tampon.dp"), tampon) << c.quoi;
        EXPECT_EQ(d.lire("rendu1.wav"), ancienSon) << c.quoi;
    }
}

TEST(fautes, tampon_plein_en_cours_de_texte) {
    // "tampon.dp" reaches the file size limit inside the 6th "ab": the run
    // stops at that unit, as if every unit were written the moment it is
    // named, with the reason, and the file is not replaced by what fit: it
    // holds the preamble the run began with.
    Dossier d;
    const std::string ab = motif(3000, 3), espace = motif(1000, 4);
    d.ecrire("ab.dp", ab);
    d.ecrire(" .dp", espace);
    const std::string texte = "ab ab ab ab ab ab ab ab";
    d.ecrire("vocal.txt", texte);
    std::string complet = preambule;
    for (int i = 0; i < 8; ++i) complet += (i ? espace : "") + ab;
    // 20 KiB: 2 + 5 x (3000 + 1000) = 20002 bytes, then 478 of the sixth "ab".
    const auto r = essai::lancer("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\" vocal.txt", VOXCAT_BIN},
                                 d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, essai::traceVoxcat(texte, 11) + "Ce fichier ne va pas tampon.dp: File too large\n");
    EXPECT_EQ(d.lire("tampon.dp"), preambule);
    EXPECT_EQ(fichiers(d), 4u) << "nothing left beside tampon.dp";
    EXPECT_FALSE(d.existe("rendu1.wav"));
}

TEST(fautes, son_plein_en_cours_de_rendu) {
    // "rendu1.wav" reaches the file size limit within its samples: the run
    // fails with the reason, and "rendu1.wav" (through a link, the file
    // linked to) stays as it was.
    std::string ab;
    for (int i = 0; i < 100; ++i)
        for (int code : {60, 250, 200, 250}) ab += static_cast<char>(voxcat::encoder(code));
    const struct {
        const char* quoi;
        bool ancien;  // an earlier rendu1.wav
        bool lien;    // rendu1.wav a link to son.wav
    } cas[] = {{"no earlier sound", false, false}, {"an earlier sound", true, false}, {"through a link", true, true}};
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("ab.dp", ab);
        d.ecrire("vocal.txt", "ab");
        if (c.lien) std::filesystem::create_symlink("son.wav", d / "rendu1.wav");
        if (c.ancien) d.ecrire(c.lien ? "son.wav" : "rendu1.wav", ancienSon);
        const auto r = essai::lancer("/bin/bash", {"-c", "trap '' XFSZ; ulimit -f 20; exec \"$0\" vocal.txt", VOXCAT_BIN},
                                     d.chemin());
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_EQ(r.sortie, essai::traceVoxcat("ab") + "Ce fichier ne va pas rendu1.wav: File too large\n") << c.quoi;
        EXPECT_EQ(d.lire("tampon.dp"), preambule + ab) << c.quoi;
        if (c.lien) {
            EXPECT_TRUE(std::filesystem::is_symlink(d / "rendu1.wav")) << c.quoi;
            EXPECT_EQ(d.lire("son.wav"), ancienSon) << c.quoi;
        } else if (c.ancien) {
            EXPECT_EQ(d.lire("rendu1.wav"), ancienSon) << c.quoi;
        } else {
            EXPECT_FALSE(d.existe("rendu1.wav")) << c.quoi;
        }
        EXPECT_EQ(fichiers(d), 3u + c.ancien + c.lien) << "nothing left beside rendu1.wav: " << c.quoi;
        // Without the limit, the same text is a whole sound past it.
        const auto entier = voxcat(d);
        EXPECT_EQ(entier.statut, 0) << c.quoi;
        const auto son = essai::lireSon(d / "rendu1.wav");
        EXPECT_TRUE(son.lu) << c.quoi;
        EXPECT_GT(std::filesystem::file_size(d / "rendu1.wav"), 40u << 10) << c.quoi;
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
    // Each case breaks one file the program writes; the run must name it with
    // the reason and end 1. "tampon.dp" is read back: a regular file only.
    const struct {
        const char* quoi;
        void (*casser)(const Dossier&);
        const char* message;
    } cas[] = {
        {"buffer file on a full disk",
         [](const Dossier& d) { std::filesystem::create_symlink("/dev/full", d / "tampon.dp"); },
         "Ce fichier ne va pas tampon.dp: un périphérique caractère, pas un fichier ordinaire\n"},
        {"buffer file is a directory",
         [](const Dossier& d) { std::filesystem::create_directory(d / "tampon.dp"); },
         "Ce fichier ne va pas tampon.dp: un dossier, pas un fichier ordinaire\n"},
        {"sound file on a full disk",
         [](const Dossier& d) { std::filesystem::create_symlink("/dev/full", d / "rendu1.wav"); },
         "Ce fichier ne va pas rendu1.wav: No space left on device\n"},
        {"sound file is a directory",
         [](const Dossier& d) { std::filesystem::create_directory(d / "rendu1.wav"); },
         "Ce fichier ne va pas rendu1.wav: Is a directory\n"},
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

TEST(fautes, sortie_standard_qui_echoue) {
    // The trace cannot be written: the sound is made all the same, but the run
    // ends 1, naming standard output where it still can.
    Dossier d;
    d.ecrire("ab.dp", octets({0x40, 0x04}));
    d.ecrire("vocal.txt", "ab ab");
    d.ecrire(" .dp", "");
    const auto r = essai::lancer("/bin/sh", {"-c", "'" VOXCAT_BIN "' vocal.txt > /dev/full"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "Ce fichier ne va pas (sortie standard)\n");
    const auto son = essai::lireSon(d / "rendu1.wav");
    EXPECT_TRUE(son.lu);
    EXPECT_EQ(son.trames, 2 + 4 + 4);
}

TEST(fautes, dossier_en_lecture_seule) {
    Dossier d;
    d.ecrire("ab.dp", octets({0x40, 0x04}));
    d.ecrire("vocal.txt", "ab");
    essai::lectureSeule(d.chemin());
    const auto r = voxcat(d, {"vocal.txt"}, true);
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "Ce fichier ne va pas tampon.dp: Permission denied\n");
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
    EXPECT_NE(r.sortie.find("Ce fichier ne va pas rendu1.wav: Permission denied\n"), std::string::npos);
    EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
}

TEST(fautes, trop_d_echantillons_pour_un_en_tete) {
    // A unit as large as a unit may be, 524,288 pairs of 254 samples, 17
    // times: with the preamble, 2,263,875,586 samples, past 2,147,483,629.
    Dossier d;
    {
        std::ofstream f(d / "ab.dp", std::ios::binary);
        const std::string paire = octets({128, 254});
        std::string bloc;
        for (int i = 0; i < 4096; ++i) bloc += paire;
        for (int k = 0; k < 524288 / 4096; ++k) f << bloc;
    }
    d.ecrire("vocal.txt", "ababababababababababababababababab");
    d.ecrire("rendu1.wav", ancienSon);
    const auto r = voxcat(d);
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.sortie.find("Trop long: tampon.dp donnerait 2263875586 echantillons"), std::string::npos) << r.sortie;
    EXPECT_EQ(d.lire("rendu1.wav"), ancienSon);
}

}  // namespace
