// SPDX-License-Identifier: GPL-3.0-or-later
// sd_voxcat: voxcat as a speech-dispatcher output module, on standard input and output.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "canal.h"
#include "dossier.h"
#include "journal.h"
#include "memoire.h"
#include "nombre.h"
#include "parole.h"
#include "protocole.h"

namespace {

// The configuration file speech-dispatcher passes as the first argument:
// lines "KEY VALUE", the value in double quotes when it holds blanks.
std::map<std::string, std::string> lireConfiguration(const char* chemin) {
    std::map<std::string, std::string> cles;
    std::ifstream f(chemin);
    std::string ligne;
    while (std::getline(f, ligne)) {
        std::istringstream mots(ligne);
        std::string cle, valeur;
        if (!(mots >> cle) || cle[0] == '#') continue;
        std::getline(mots >> std::ws, valeur);
        while (!valeur.empty() && (valeur.back() == ' ' || valeur.back() == '\t' || valeur.back() == '\r'))
            valeur.pop_back();
        if (valeur.size() >= 2 && valeur.front() == '"' && valeur.back() == '"') valeur = valeur.substr(1, valeur.size() - 2);
        cles[cle] = valeur;
    }
    return cles;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: sd_voxcat [FICHIER.conf]\n"
                    "Le module de voxcat pour speech-dispatcher : speech-dispatcher le lance et lui parle sur\n"
                    "son entrée et sa sortie standard ; FICHIER.conf est sa configuration (voxcat.conf).\n"
                    "Pour l'essayer : spd-say -o voxcat \"Bonjour\".\n");
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    // A server gone is seen as a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // What sits in the pipe is played after a STOP: keep the pipe small.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    voxcat::garderLesTampons();
    // One heap for every thread: each message's threads would otherwise
    // leave an arena of their own, which keeps what a large message held
    // (a 16 MB text: 5 MB) where malloc_trim gives the main heap back whole.
    mallopt(M_ARENA_MAX, 1);

    voxcat::Configuration configuration;
    std::map<std::string, std::string> cles;
    if (argc > 1) cles = lireConfiguration(argv[1]);
    configuration.voixParDefaut = cles["VoixParDefaut"];
    const char* env = std::getenv("VOXCAT_VOIX");
    if (env && *env) configuration.voixParDefaut = env;
    if (cles.count("ListePonctuation")) configuration.listePonctuation = cles["ListePonctuation"];
    if (cles.count("DossierIcones") && !cles["DossierIcones"].empty()) configuration.dossierIcones = cles["DossierIcones"];
    if (cles.count("HausseMajuscules")) {
        // A percentage, 0 to 100.
        double x = 0;
        if (voxcat::lireNombre(cles["HausseMajuscules"].c_str(), 0, 100, x))
            configuration.hausseCapitales = x / 100;
        else
            voxcat::journal("HausseMajuscules illisible (0 à 100): " + cles["HausseMajuscules"].substr(0, 40));
    }
    if (configuration.voixParDefaut.empty()) configuration.voixParDefaut = voxcat::nomVoixParDefaut;

    voxcat::Canal canal(STDOUT_FILENO);
    voxcat::Parole parole(canal, configuration);
    return voxcat::servir(STDIN_FILENO, canal, parole);
}
