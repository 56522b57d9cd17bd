// SPDX-License-Identifier: GPL-3.0-or-later
// Voices by name: the user's own under XDG_DATA_HOME, the installed ones, a
// directory by path, as dire lists them and speaks with them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;
using essai::Environnement;

const fs::path sources = fs::path(VOXCAT_SOURCE_DIR) / "voix";
// Where dire, run from the build tree, finds the installed voices.
const fs::path installees = (fs::path(DIRE_BIN).parent_path() / ".." / "share" / "voxcat" / "voix").lexically_normal();

void copierVoix(const fs::path& de, const fs::path& vers) {
    fs::create_directories(vers);
    for (const auto& f : fs::directory_iterator(de)) fs::copy_file(f.path(), vers / f.path().filename());
}

// The user's voices: a whole one, one named as an installed voice (the
// natural voice's units, so that it is heard which one speaks), one with two
// units missing, a build that did not end, an empty directory, a file.
struct Personnelles {
    Dossier d;
    fs::path lieu = d / "donnees" / "voxcat" / "voix";
    Personnelles() {
        copierVoix(sources / "espeak", lieu / "ma-voix");
        copierVoix(sources / "naturelle", lieu / "espeak");
        copierVoix(sources / "espeak", lieu / "moitie");
        fs::remove(lieu / "moitie" / "ab.dp");
        fs::remove(lieu / "moitie" / "zz.dp");
        fs::create_directories(lieu / "ma-voix.neuf-99");
        fs::copy_file(sources / "espeak" / "espace.dp", lieu / "ma-voix.neuf-99" / "espace.dp");
        fs::create_directories(lieu / "vide");
        fs::create_directories(lieu / ".cache");
        d.ecrire("donnees/voxcat/voix/notes.txt", "pas une voix\n");
        d.ecrire("texte.txt", "Bonjour.");
    }
    std::string chemin(const std::string& nom) const { return (lieu / nom).string(); }
};

// What dire says for the text with a voice given by its directory.
std::string sonDe(const fs::path& voix, const Dossier& d) {
    const auto r = essai::lancer(DIRE_BIN, {"-v", voix.string(), "-o", "-", "texte.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    return r.sortie;
}

TEST(voix_nommees, dire_voix_les_montre_avec_leur_lieu) {
    Personnelles p;
    Environnement xdg("XDG_DATA_HOME", (p.d / "donnees").c_str());
    const auto r = essai::lancer(DIRE_BIN, {"--voix"}, p.d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    // Written out by hand: sorted by name, the user's espeak in place of the
    // installed one, the directories that cannot speak with why.
    const std::string attendu =
        "espeak           personnelle  " + p.chemin("espeak") + "  (à la place de l'installée)\n"
        "ma-voix          personnelle  " + p.chemin("ma-voix") + "\n"
        "ma-voix.neuf-99  personnelle  " + p.chemin("ma-voix.neuf-99") +
        "  inutilisable : à moitié faite (676 unités sur 677 manquent : aa.dp, ab.dp, ac.dp, …)\n"
        "moitie           personnelle  " + p.chemin("moitie") +
        "  inutilisable : à moitié faite (2 unités sur 677 manquent : ab.dp, zz.dp)\n"
        "naturelle        installée    " + (installees / "naturelle").string() + "\n"
        "vide             personnelle  " + p.chemin("vide") + "  inutilisable : pas une voix (aucune unité .dp)\n";
    EXPECT_EQ(r.sortie, attendu);

    // A directory, or the space unit, its user cannot read is listed with why.
    fs::permissions(p.d.chemin(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(p.lieu / "vide", fs::perms::none);
    fs::permissions(p.lieu / "moitie", fs::perms::none);
    fs::permissions(p.lieu / "ma-voix" / "espace.dp", fs::perms::none);
    const auto nobody = essai::lancer(DIRE_BIN, {"--voix"}, "/", true);
    EXPECT_EQ(nobody.statut, 0) << nobody.erreurs;
    if (geteuid() == 0) {
        for (const std::string& ligne :
             {"ma-voix          personnelle  " + p.chemin("ma-voix") +
                  "  inutilisable : illisible (espace.dp : Permission denied)\n",
              "moitie           personnelle  " + p.chemin("moitie") + "  inutilisable : illisible (Permission denied)\n",
              "vide             personnelle  " + p.chemin("vide") + "  inutilisable : illisible (Permission denied)\n"})
            EXPECT_NE(nobody.sortie.find(ligne), std::string::npos) << nobody.sortie;
    }
}

// A folder's name with a line feed or an escape is listed on one line, its
// control characters escaped: nothing raw reaches the terminal.
TEST(voix_nommees, les_noms_de_controle_montres_echappes) {
    Dossier d;
    const fs::path lieu = d / "donnees" / "voxcat" / "voix";
    copierVoix(sources / "espeak", lieu / "deux\nlignes");
    copierVoix(sources / "espeak", lieu / "echap\x1b[2J");
    Environnement xdg("XDG_DATA_HOME", (d / "donnees").c_str());
    const auto r = essai::lancer(DIRE_BIN, {"--voix"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie.find('\x1b'), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("deux\\nlignes  personnelle  " + (lieu.string()) + "/deux\\nlignes  inutilisable"),
              std::string::npos)
        << r.sortie;
    EXPECT_NE(r.sortie.find("echap\\x1B[2J  "), std::string::npos) << r.sortie;
}

// Without XDG_DATA_HOME, or with a relative one (to be ignored), the user's
// voices are in ~/.local/share.
TEST(voix_nommees, sans_xdg_data_home_dans_la_maison) {
    Dossier maison;
    copierVoix(sources / "espeak", maison / ".local" / "share" / "voxcat" / "voix" / "a-moi");
    Environnement home("HOME", maison.chemin().c_str());
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relatif"}) {
        Environnement x("XDG_DATA_HOME", xdg);
        const auto r = essai::lancer(DIRE_BIN, {"--voix"}, maison.chemin());
        EXPECT_EQ(r.statut, 0);
        EXPECT_NE(r.sortie.find("a-moi      personnelle  " + (maison / ".local/share/voxcat/voix/a-moi").string() + "\n"),
                  std::string::npos)
            << (xdg ? xdg : "unset") << "\n" << r.sortie;
    }
}

// dire -v NAME: the user's voice, the installed one, a path; what cannot
// speak is named with why, and nothing is written.
TEST(voix_nommees, dire_v_nom) {
    Personnelles p;
    Environnement xdg("XDG_DATA_HOME", (p.d / "donnees").c_str());
    Environnement voixEnv("VOXCAT_VOIX", nullptr);
    const std::string espeak = sonDe(sources / "espeak", p.d), naturelle = sonDe(sources / "naturelle", p.d);
    ASSERT_GT(espeak.size(), 1000u);
    ASSERT_NE(espeak, naturelle);
    // Here, a directory named as the user's voice that holds none, and a
    // directory that holds one.
    fs::create_directories(p.d / "ma-voix");
    fs::create_directory_symlink(sources / "espeak", p.d / "ici");
    const struct {
        const char* quoi;
        std::string voix;
        const std::string* son;  // null: a failure, with message
        std::string message;
    } cas[] = {
        {"the user's own", "ma-voix", &espeak, ""},
        {"the user's in place of the installed", "espeak", &naturelle, ""},
        {"installed", "naturelle", &naturelle, ""},
        {"by path", p.chemin("ma-voix"), &espeak, ""},
        {"a voice directory here", "ici", &espeak, ""},
        {"half-built", "moitie", nullptr,
         "dire: la voix moitie est inutilisable : à moitié faite (2 unités sur 677 manquent : ab.dp, zz.dp), dans " +
             p.chemin("moitie") + "\n"},
        {"not a voice", "vide", nullptr,
         "dire: la voix vide est inutilisable : pas une voix (aucune unité .dp), dans " + p.chemin("vide") + "\n"},
        {"unknown", "inconnue", nullptr,
         "dire: inconnue n'est ni un dossier ni le nom d'une voix (dire --voix les montre)\n"},
        {"a path holding no voice", "../voix/ma-voix", nullptr, "dire: Pas de voix dans ../voix/ma-voix (espace.dp manque)\n"},
    };
    for (const auto& c : cas) {
        for (bool parEnvironnement : {false, true}) {
            Environnement e("VOXCAT_VOIX", parEnvironnement ? c.voix.c_str() : nullptr);
            std::vector<std::string> arguments{"-o", "sortie.wav", "texte.txt"};
            if (!parEnvironnement) arguments.insert(arguments.begin(), {"-v", c.voix});
            fs::remove(p.d / "sortie.wav");
            const auto r = essai::lancer(DIRE_BIN, arguments, p.d.chemin());
            if (c.son) {
                EXPECT_EQ(r.statut, 0) << c.quoi << ": " << r.erreurs;
                EXPECT_TRUE(p.d.lire("sortie.wav") == *c.son) << c.quoi;
            } else {
                EXPECT_EQ(r.statut, 1) << c.quoi;
                EXPECT_EQ(r.erreurs, c.message) << c.quoi;
                EXPECT_FALSE(p.d.existe("sortie.wav")) << c.quoi;
            }
        }
    }
}

}  // namespace
