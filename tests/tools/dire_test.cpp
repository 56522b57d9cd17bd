// SPDX-License-Identifier: GPL-3.0-or-later
// dire and voxcat-layout run as programs: dire's sound (with --monotone) is the
// respelled text spoken by voxcat in a laid-out directory, its failures leave nothing behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "epeler.h"
#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;

// A voice without a database of recordings: dire speaks its units, as voxcat does.
const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/espeak";

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Nothing is set in the environment here, unlike in the other tests of dire's outputs: each
// command carries its own VOXCAT_VOIX and TMPDIR.
essai::Resultat sh(const std::string& commande, const fs::path& dossier) {
    return essai::lancer("/bin/sh", {"-c", commande}, dossier);
}

// For files outside a Dossier. One that cannot be opened reads as an empty string.
std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

int fichiers(const fs::path& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

// The sound worked out without dire: the respelled text spoken by voxcat in a
// directory laid out by voxcat-layout.
std::string attendu(const std::string& texte) {
    // Each call works in a directory of its own, so the reference never meets the files of the
    // test that asks for it.
    Dossier d;
    std::string paires, erreur;
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function giving back a
    // string does not allow.
    EXPECT_TRUE(voxcat::epeler(texte, paires, erreur)) << erreur;
    EXPECT_EQ(essai::lancer(VOXCAT_LAYOUT_BIN, {"-v", voix, "-m", VOXCAT_BIN, "p"}, d.chemin()).statut, 0);
    d.ecrire("p/texte.txt", paires);
    // voxcat is started inside p, where the layout has put the units, and its sound is read from
    // rendu1.wav there.
    EXPECT_EQ(essai::lancer(VOXCAT_BIN, {"texte.txt"}, d / "p").statut, 0);
    return d.lire("p/rendu1.wav");
}

TEST(dire, le_texte_epele_puis_dit_par_voxcat) {
    const std::string texte = "Bonjour à tous, l'été est là.\n";
    const std::string wav = attendu(texte);
    ASSERT_GT(wav.size(), 44u);
    const std::string latin1 = "Bonjour \xe0 tous, l'\xe9t\xe9 est l\xe0.\n";
    const struct {
        const char* quoi;
        std::string entree, commande, sortie;
    } cas[] = {
        {"standard input to a file", texte, "'" DIRE_BIN "' --monotone -o out.wav < texte.txt", "out.wav"},
        {"a file named", texte, "'" DIRE_BIN "' --monotone texte.txt -o out.wav", "out.wav"},
        {"standard output", texte, "'" DIRE_BIN "' --monotone -o - texte.txt > out.wav", "out.wav"},
        {"the words of the command line", "", "'" DIRE_BIN "' --monotone -o out.wav Bonjour à tous, \"l'été\" est là.",
         "out.wav"},
        {"-f and a file", texte, "'" DIRE_BIN "' --monotone -f texte.txt -o out.wav", "out.wav"},
        {"Latin-1 text", latin1, "'" DIRE_BIN "' --monotone -o out.wav < texte.txt", "out.wav"},
    };
    for (const auto& c : cas) {
        Dossier d, tmp;
        d.ecrire("texte.txt", c.entree);
        // The voice the expected sound is made with, not the default one.
        const auto r = sh("VOXCAT_VOIX=" + q(voix) + " TMPDIR=" + q(tmp.chemin()) + " " + c.commande, d.chemin());
        EXPECT_EQ(r.statut, 0) << c.quoi << r.erreurs;
        EXPECT_EQ(r.erreurs, "") << c.quoi;
        EXPECT_TRUE(d.lire(c.sortie) == wav) << c.quoi;
        EXPECT_EQ(fichiers(d.chemin()), 2) << c.quoi;
        EXPECT_EQ(fichiers(tmp.chemin()), 0) << c.quoi << ": the private directory stays";
        const auto son = essai::lireSon(d / c.sortie);
        EXPECT_TRUE(son.lu && son.canaux == 1 && son.frequence == 44100 && son.trames > 4410) << c.quoi;
    }
}

TEST(dire, ce_qui_n_est_pas_utf8_est_du_latin1) {
    // Strict UTF-8: an overlong form or a surrogate makes the whole text Latin-1.
    const struct {
        const char* quoi;
        std::string entree, commeUtf8;
    } cas[] = {
        {"UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"Latin-1", "caf\xe9", "caf\xc3\xa9"},
        {"an overlong slash", "caf\xc3\xa9 \xe0\x80\xaf", "caf\xc3\x83\xc2\xa9 \xc3\xa0\xc2\x80\xc2\xaf"},
        {"a surrogate", "\xed\xa0\x80 ami", "\xc3\xad\xc2\xa0\xc2\x80 ami"},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("texte.txt", c.entree);
        // Run without a shell, so the bytes of the text reach dire only through the file.
        const auto r = essai::lancer(DIRE_BIN, {"--monotone", "-v", voix, "texte.txt", "-o", "out.wav"}, d.chemin());
        EXPECT_EQ(r.statut, 0) << c.quoi << r.erreurs;
        EXPECT_TRUE(d.lire("out.wav") == attendu(c.commeUtf8)) << c.quoi;
    }
}

TEST(dire, la_voix_par_option_ou_par_environnement) {
    // A voice lacking the first unit "Bonjour" is respelled into: voxcat's
    // message and status come through, the trace lines do not, and the output
    // already there is left alone.
    std::string paires, erreur;
    ASSERT_TRUE(voxcat::epeler("Bonjour", paires, erreur)) << erreur;
    ASSERT_GE(paires.size(), 2u);
    const std::string manque = paires.substr(0, 2) + ".dp";
    Dossier v;
    for (const auto& e : fs::directory_iterator(voix))
        if (e.path().filename() != manque) fs::copy_file(e.path(), v / e.path().filename().string());
    const std::string message = "Ce fichier ne va pas " + manque + "\n";
    const struct {
        const char* quoi;
        std::string commande, erreurs;
        int statut;
    } cas[] = {
        {"-v", "'" DIRE_BIN "' -v " + q(v.chemin()) + " -o out.wav", message, 1},
        {"--voix", "'" DIRE_BIN "' --voix " + q(v.chemin()) + " -o out.wav", message, 1},
        {"VOXCAT_VOIX", "VOXCAT_VOIX=" + q(v.chemin()) + " '" DIRE_BIN "' -o out.wav", message, 1},
        {"no voice", "'" DIRE_BIN "' -v nulle-part -o out.wav", "dire: nulle-part n'est ni un dossier ni le nom d'une voix (dire --voix les montre)\n", 1},
        {"no directory for the output", "'" DIRE_BIN "' -o nulle-part/out.wav",
         "Ce fichier ne va pas nulle-part/out.wav: No such file or directory\n", 1},
        {"a file and words", "'" DIRE_BIN "' -f bonjour.txt a b",
         "usage: dire [-v VOIX] [-o SORTIE] [--format FORMAT] [--vitesse 0.5-4] [--hauteur 0.5-2] [--volume 0-2]"
         " [--monotone] [-f FICHIER | FICHIER | MOTS...]\n",
         2},
    };
    for (const auto& c : cas) {
        Dossier d, tmp;
        d.ecrire("out.wav", "ancien");
        d.ecrire("bonjour.txt", "Bonjour");
        const auto r = sh("TMPDIR=" + q(tmp.chemin()) + " " + c.commande + " < bonjour.txt", d.chemin());
        EXPECT_EQ(r.statut, c.statut) << c.quoi;
        EXPECT_EQ(r.erreurs, c.erreurs) << c.quoi;
        EXPECT_EQ(r.sortie, "") << c.quoi;
        EXPECT_TRUE(d.lire("out.wav") == "ancien") << c.quoi;
        EXPECT_EQ(fichiers(d.chemin()), 2) << c.quoi;
        EXPECT_EQ(fichiers(tmp.chemin()), 0) << c.quoi;
    }
}

// -h and --help print the usage line and every option on standard output,
// write nothing else and end with status 0.
TEST(dire, aide) {
    for (const char* option : {"-h", "--help"}) {
        Dossier d;
        const auto r = essai::lancer(DIRE_BIN, {option}, d.chemin());
        EXPECT_EQ(r.statut, 0) << option;
        EXPECT_EQ(r.erreurs, "") << option;
        EXPECT_EQ(r.sortie.rfind("usage: dire [-v VOIX]", 0), 0u) << r.sortie;
        for (const char* o : {"-v, --voix", "-o SORTIE", "-f, --fichier", "--format", "--vitesse", "--hauteur", "--volume", "--monotone", "--help"})
            EXPECT_NE(r.sortie.find(o), std::string::npos) << option << " " << o;
        EXPECT_EQ(fichiers(d.chemin()), 0) << option;
    }
}

TEST(dire, plusieurs_a_la_fois_sans_rien_partager) {
    // Texts of different lengths, so that a run picking up another's files would give a sound of
    // the wrong text.
    const std::vector<std::string> textes = {"Bonjour à tous.", "Il fait beau ce matin.",
                                             "Une deux trois quatre cinq six sept.", "Au revoir."};
    Dossier d, tmp;
    std::string commande = "export VOXCAT_VOIX=" + q(voix) + " TMPDIR=" + q(tmp.chemin()) + "; ";
    for (std::size_t i = 0; i < textes.size(); ++i) {
        d.ecrire("t" + std::to_string(i), textes[i]);
        // Each text is spoken twice at the same time, eight runs in all: a temporary name drawn
        // from the text alone would clash here.
        for (int fois = 0; fois < 2; ++fois) {
            const std::string n = std::to_string(i) + "-" + std::to_string(fois);
            commande += "'" DIRE_BIN "' --monotone t" + std::to_string(i) + " -o s" + n + ".wav & ";
        }
    }
    // wait with no argument gives 0 whatever the runs did, so the status is not checked; the
    // errors and the sounds are.
    const auto r = sh(commande + "wait", d.chemin());
    EXPECT_EQ(r.erreurs, "");
    for (std::size_t i = 0; i < textes.size(); ++i) {
        const std::string wav = attendu(textes[i]);
        for (int fois = 0; fois < 2; ++fois)
            EXPECT_TRUE(d.lire("s" + std::to_string(i) + "-" + std::to_string(fois) + ".wav") == wav) << i;
    }
    // All the runs shared this TMPDIR, and each had to take away its own files without touching
    // those of the others.
    EXPECT_EQ(fichiers(tmp.chemin()), 0);
}

TEST(dire, interrompu_il_ne_laisse_rien) {
    // Stopped at any moment, from its start to its end, by any signal (even
    // SIGKILL, which no program can catch): then no file at all, or the whole
    // sound, never a part of it or a file beside it. A file size signal is
    // not dire's end: it finishes.
    Dossier d, tmp;
    // At least 3000 bytes, to make the run long enough for several of the delays below to fall
    // inside it.
    std::string texte;
    while (texte.size() < 3000) texte += "Le petit chat boit du lait dans la cuisine. ";
    d.ecrire("texte.txt", texte);
    const std::string wav = attendu(texte);
    for (int signal : {SIGTERM, SIGKILL, SIGINT, SIGHUP, SIGXFSZ}) {
        int tues = 0;
        // Milliseconds before the signal, closer together at the start, where dire is being set
        // up, and then doubling to reach the later stages.
        for (int attente : {0, 2, 5, 10, 20, 40, 80, 160, 320}) {
            // The sound of the turn before must go, or it would be taken for the work of this one.
            fs::remove(d / "out.wav");
            // Forked here and not through a shell, so that pid is dire itself and the signal
            // reaches it directly.
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                setenv("TMPDIR", tmp.chemin().c_str(), 1);
                if (chdir(d.chemin().c_str()) != 0) _exit(127);
                execl(DIRE_BIN, "dire", "--monotone", "-v", voix.c_str(), "texte.txt", "-o", "out.wav",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(attente));
            // Until waitpid reaps it, a child already ended keeps its number, so the signal cannot
            // go to another process.
            kill(pid, signal);
            int etat = 0;
            waitpid(pid, &etat, 0);
            // The signal may come before or after dire is ready for it, so the outcome decides
            // what to check. Killed by it: no sound or the whole one, since it can arrive once the
            // file is in place but before the process ends. Otherwise dire must have finished
            // normally with the whole sound.
            if (WIFSIGNALED(etat) && WTERMSIG(etat) == signal) {
                ++tues;
                if (d.existe("out.wav")) {
                    EXPECT_TRUE(d.lire("out.wav") == wav) << signal << " " << attente;
                }
            } else {
                EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << signal << " " << attente;
                EXPECT_TRUE(d.lire("out.wav") == wav) << signal << " " << attente;
            }
            // texte.txt, plus one if the sound is there: existe counts as 0 or 1.
            EXPECT_EQ(fichiers(d.chemin()), 1 + d.existe("out.wav")) << signal << " " << attente;
            EXPECT_EQ(fichiers(tmp.chemin()), 0) << signal << " " << attente;
        }
        // At least one delay must really have cut dire short, or the checks would have proved
        // nothing for this signal. SIGXFSZ is left out because dire goes on in spite of it.
        if (signal != SIGXFSZ) {
            EXPECT_GT(tues, 0) << signal;
        }
    }
}

TEST(voxcat_layout, refaite_elle_garde_le_texte_et_ne_traverse_pas_les_liens) {
    Dossier d;
    // A unit left as a link (as dire lays them out) must be replaced, not written through.
    d.ecrire("victime", "intact");
    // A folder p that already holds a link and a text, so voxcat-layout has to work over an
    // earlier layout and not in an empty place.
    fs::create_directories(d / "p" / "temps");
    fs::create_symlink(d / "victime", d / "p" / "ab.dp");
    d.ecrire("p/temps/vocal.txt", "mon texte");
    const auto r = essai::lancer(VOXCAT_LAYOUT_BIN, {"--voix", voix, "--moteur", VOXCAT_BIN, "p"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie, "Dossier de travail pret: p\n");
    EXPECT_EQ(d.lire("victime"), "intact");
    EXPECT_FALSE(fs::is_symlink(d / "p" / "ab.dp"));
    EXPECT_EQ(d.lire("p/ab.dp"), lire(voix + "/ab.dp"));
    // The link names its unit without a path, so it still leads there if the whole folder is
    // moved.
    EXPECT_EQ(fs::read_symlink(d / "p" / "aB.dp"), "ab.dp");
    EXPECT_EQ(d.lire("p/temps/vocal.txt"), "mon texte");
    // The engine given by --moteur ends up in temps under the name voxcat, byte for byte, and the
    // next check asks that it can be run.
    EXPECT_EQ(d.lire("p/temps/voxcat"), lire(VOXCAT_BIN));
    EXPECT_TRUE(access((d / "p" / "temps" / "voxcat").c_str(), X_OK) == 0);
    // 676 units, 2,028 links, the space unit and temps.
    EXPECT_EQ(fichiers(d / "p"), 676 + 2028 + 2);

    // Only the missing argument gives the usage line and status 2; the rest are failures met while
    // working, with status 1. In the third row victime is a plain file, so no folder can be made
    // under it.
    const struct {
        const char* quoi;
        std::vector<std::string> arguments;
        int statut;
        std::string erreurs;
    } cas[] = {
        {"no voice", {"-v", "nulle-part", "q"}, 1, "voxcat-layout: Pas de voix dans nulle-part (espace.dp manque)\n"},
        {"no directory", {"-v", voix}, 2, "usage: voxcat-layout [-v VOIX] [-m VOXCAT] DOSSIER\n"},
        {"a file where the directory goes", {"-v", voix, "victime/p"}, 1,
         "voxcat-layout: Ce fichier ne va pas victime/p: Not a directory\n"},
        {"no engine", {"-v", voix, "-m", "nulle-part", "q"}, 1,
         "voxcat-layout: Ce fichier ne va pas nulle-part: No such file or directory\n"},
    };
    for (const auto& c : cas) {
        const auto e = essai::lancer(VOXCAT_LAYOUT_BIN, c.arguments, d.chemin());
        EXPECT_EQ(e.statut, c.statut) << c.quoi;
        EXPECT_EQ(e.erreurs, c.erreurs) << c.quoi;
    }
}

}  // namespace
