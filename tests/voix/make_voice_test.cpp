// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/make-voice.sh end to end: recordings of a small reading script made by espeak-ng, a voice that dire speaks with.
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

const std::string makeVoice = std::string(VOXCAT_SOURCE_DIR) + "/scripts/make-voice.sh";

// The units "Tata a la malle." is spelled with (tata ah la malh), the space
// and the pause: enough to speak it, small enough to build in a second.
const std::string table =
    "ta t a\n"
    "ah a\n"
    "la l a\n"
    "ma m a\n"
    "lh l\n"
    "espace _0\n"
    "hh _100\n";

// A reading script as a user has it beside the takes: sentences numbered by
// their line, a blank line that still counts, and a sentence not recorded.
const std::string script =
    "Ta tante a une malle.\n"
    "\n"
    "La table est là, Tata la lave.\n"
    "Le lama mange.\n";

// Takes of lines 1 and 3 as another voice than the aligner's says them.
void enregistrer(const Dossier& d) {
    fs::create_directories(d / "prises");
    d.ecrire("prises/lecture.txt", script);
    d.ecrire("sons.txt", table);
    for (const auto& [nom, texte] : std::vector<std::pair<std::string, std::string>>{
             {"001.wav", "Ta tante a une malle."}, {"003.wav", "La table est là, Tata la lave."}}) {
        const auto r = essai::lancer("/usr/bin/espeak-ng", {"-v", "fr+f2", "-w", "prises/" + nom, texte}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
    }
}

essai::Resultat faire(const Dossier& d, std::vector<std::string> arguments) {
    return essai::lancer(makeVoice, arguments, d.chemin());
}

std::vector<std::string> lignes(const std::string& texte) {
    std::vector<std::string> v;
    std::size_t debut = 0;
    for (std::size_t fin; (fin = texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
        v.push_back(texte.substr(debut, fin - debut));
    return v;
}

TEST(make_voice, des_prises_a_la_voix_qui_parle) {
    Dossier d;
    enregistrer(d);
    if (HasFatalFailure()) return;
    // A name: one of the user's own voices.
    essai::Environnement xdg("XDG_DATA_HOME", (d / "donnees").c_str());
    const auto r = faire(d, {"-j", "2", "--table", "sons.txt", "prises", "ma-voix", VOXCAT_BUILD_DIR});
    ASSERT_EQ(r.statut, 0) << r.sortie << r.erreurs;
    // One line per step, N/M, for pupitre's progress bar.
    const auto l = lignes(r.sortie);
    ASSERT_EQ(l.size(), 5u) << r.sortie;
    EXPECT_EQ(l[0], "1/5 transcription : 2 phrases enregistrées, 1 sans enregistrement");
    for (int i = 1; i < 5; ++i) EXPECT_EQ(l[i].rfind(std::to_string(i + 1) + "/5 ", 0), 0u) << l[i];
    const std::string voix = "donnees/voxcat/voix/ma-voix";
    EXPECT_NE(l[4].find("voix prête : " + (d / voix).string() + " (2 enregistrements (0 écarté), 7 unités"),
              std::string::npos)
        << l[4];
    EXPECT_NE(r.erreurs.find("phrase 4 sans enregistrement, passée : Le lama mange."), std::string::npos) << r.erreurs;

    for (const char* u : {"ta", "ah", "la", "ma", "lh", "espace", "hh"})
        EXPECT_TRUE(d.existe(voix + "/" + u + ".dp")) << u;
    EXPECT_TRUE(d.existe(voix + "/exemple.txt"));
    EXPECT_TRUE(d.existe(voix + "/marques.txt"));

    // dire speaks with it by its name, though it has only its table's 7 units:
    // a WAV that libsndfile reads, with speech in it.
    d.ecrire("texte.txt", "Tata a la malle.\n");
    const auto dit = essai::lancer(DIRE_BIN, {"-v", "ma-voix", "-o", "tata.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(dit.statut, 0) << dit.erreurs;
    const essai::Son son = essai::lireSon(d / "tata.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_EQ(son.canaux, 1);
    EXPECT_GT(son.trames, 44100 / 4);
    EXPECT_LT(son.trames, 44100 * 3);
    const auto fort = std::count_if(son.echantillons.begin(), son.echantillons.end(),
                                    [](std::int16_t x) { return std::abs(x) > 2000; });
    EXPECT_GT(fort, 2000);

    // One of the units its build marked gone: named, and nothing said.
    fs::remove(d / voix / "la.dp");
    const auto moitie = essai::lancer(DIRE_BIN, {"-v", "ma-voix", "-o", "moitie.wav", "texte.txt"}, d.chemin());
    EXPECT_EQ(moitie.statut, 1);
    EXPECT_EQ(moitie.erreurs, "dire: la voix ma-voix est inutilisable : à moitié faite (1 unité sur 7 manque : la.dp), dans " +
                                  (d / voix).string() + "\n");
    EXPECT_FALSE(d.existe("moitie.wav"));
}

// Each failure says why, ends with status 1 (2 for a wrong command line)
// and leaves the voice already there as it was.
TEST(make_voice, refuse_en_disant_pourquoi) {
    Dossier d;
    enregistrer(d);
    if (HasFatalFailure()) return;
    fs::create_directories(d / "vide");
    d.ecrire("vide/lecture.txt", script);
    fs::create_directories(d / "rien");
    d.ecrire("sans-gn.txt", table + "gn n^\n");
    // "mange" of line 4, never recorded, and gn, which no sentence says.
    d.ecrire("sans-ange.txt", table + "gn n^\nanj A~ Z\n");
    const std::string construction = VOXCAT_BUILD_DIR;
    struct Cas {
        std::vector<std::string> arguments;
        int statut;
        const char* attendu;
    } const cas[] = {
        {{"--table", "sons.txt", "vide", "./voix", construction}, 1, "aucun enregistrement des phrases"},
        {{"--table", "sons.txt", "absent", "./voix", construction}, 1, "le dossier absent n'existe pas"},
        {{"--table", "sons.txt", "prises", "./voix", "rien"}, 1, "faire-voix introuvable (rien/tools/faire-voix)"},
        // faire-voix's own reason comes through, then the script's.
        {{"--table", "sans-gn.txt", "prises", "./voix", construction}, 1, "aucun enregistrement ne fait les unités gn"},
        {{"--table", "sans-gn.txt", "prises", "./voix", construction}, 1, "la voix n'est pas faite (./voix reste"},
        // What to record next: the sentence that makes a unit missing, and the units none makes.
        {{"--table", "sans-ange.txt", "prises", "./voix", construction}, 1,
         "faire-voix: aucun enregistrement ne fait les unités gn anj\n"
         "faire-voix: à enregistrer : phrase 4 (anj) : Le lama mange.\n"
         "faire-voix: aucune phrase de prises/lecture.txt ne dit gn\n"},
        {{"prises"}, 2, "usage: make-voice.sh"},
        {{"-j", "0", "prises", "./voix"}, 2, "usage: make-voice.sh"},
        {{"--vite", "prises", "./voix"}, 2, "usage: make-voice.sh"},
        {{"prises", "./voix", construction, "de trop"}, 2, "usage: make-voice.sh"},
    };
    for (const auto& c : cas) {
        fs::create_directories(d / "voix");
        d.ecrire("voix/ta.dp", "ancienne");
        const auto r = faire(d, c.arguments);
        EXPECT_EQ(r.statut, c.statut) << c.attendu << "\n" << r.erreurs;
        EXPECT_NE(r.erreurs.find(c.attendu), std::string::npos) << r.erreurs;
        EXPECT_EQ(d.lire("voix/ta.dp"), "ancienne") << c.attendu;
    }
}

}  // namespace

namespace {

// Cancelled by a signal while it builds (aligning, choosing, encoding,
// writing the new voice), the script ends by that signal and takes the build
// with it: the voice there stays byte for byte as it was, nothing is left
// beside it nor in the temporary directory, and no process is left behind.
TEST(make_voice, annule_en_route_laisse_la_voix_et_aucun_processus) {
    Dossier d;
    enregistrer(d);
    if (HasFatalFailure()) return;
    fs::create_directories(d / "voix");
    d.ecrire("voix/ta.dp", "ancienne");
    fs::create_directories(d / "tmp");
    essai::Environnement tmp("TMPDIR", (d / "tmp").c_str());
    const std::vector<std::string> autour = {"prises", "sons.txt", "tmp", "voix"};
    struct Cas {
        const char* moment;  // a step on standard output, or null: the new voice appearing
        int signal;
    } const cas[] = {{"2/5 ", SIGTERM}, {"3/5 ", SIGINT}, {"4/5 ", SIGTERM}, {nullptr, SIGTERM}, {nullptr, SIGINT}};
    for (const auto& c : cas) {
        const std::string quoi = std::string(c.moment ? c.moment : "à l'écriture") + ", signal " + std::to_string(c.signal);
        fs::path neuf;
        std::string erreur;
        const auto enCours =
            essai::surprendre(makeVoice, {"-j", "2", "--table", "sons.txt", "prises", "./voix", VOXCAT_BUILD_DIR},
                              d.chemin(), true, c.moment, d / "voix", {{"ta.dp", "ancienne"}}, neuf, erreur);
        ASSERT_TRUE(enCours) << quoi << ": " << erreur;
        essai::EnFond& script = *enCours;
        // To the script alone, as a user's kill or the window's cancel sends it.
        kill(script.pid(), c.signal);
        if (c.moment) {
            kill(-script.pid(), SIGCONT);
        } else {
            // faire-voix (named by its new voice) stays stopped a while for
            // the script to pass the signal on. On a clean clone's CI the
            // script has been seen to do so only once the build went on:
            // then the build's own check at the moment of replacing is what
            // keeps the old voice, and the end checked below is the same.
            const std::string nom = neuf.filename();
            const pid_t faireVoix = std::stoi(nom.substr(nom.rfind('-') + 1));
            for (pid_t p : script.groupe())
                if (p != faireVoix) kill(p, SIGCONT);
            for (int i = 0; i < 100 && !essai::signalEnAttente(faireVoix, SIGTERM); ++i) usleep(100000);
            kill(faireVoix, SIGCONT);
        }
        const int etat = script.attendreFin();
        ASSERT_NE(etat, -1) << quoi;
        EXPECT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == c.signal) << quoi << "\n" << script.texte();
        for (int i = 0; i < 100 && script.groupeVivant(); ++i) usleep(100000);
        EXPECT_FALSE(script.groupeVivant()) << quoi << ": a process of the build is left";
        std::vector<std::string> restes;
        for (const auto& f : fs::directory_iterator(d.chemin())) restes.push_back(f.path().filename());
        std::sort(restes.begin(), restes.end());
        EXPECT_EQ(restes, autour) << quoi;
        EXPECT_TRUE(fs::is_empty(d / "tmp")) << quoi;
        EXPECT_TRUE(d.lire("voix/ta.dp") == "ancienne") << quoi;  // a unit's bytes would drown the message
        EXPECT_EQ(std::distance(fs::directory_iterator(d / "voix"), {}), 1) << quoi;
    }
}

}  // namespace
