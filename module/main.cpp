// SPDX-License-Identifier: GPL-3.0-or-later
// sd_voxcat: voxcat as a speech-dispatcher output module, on standard input and output.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "canal.h"
#include "dossier.h"
#include "journal.h"
#include "memoire.h"
#include "parole.h"
#include "protocole.h"

namespace {

// The one setting the configuration file may hold, "VoixParDefaut NAME";
// speech-dispatcher passes the file as the first argument.
std::string voixDuFichier(const char* chemin) {
    std::ifstream f(chemin);
    std::string ligne;
    while (std::getline(f, ligne)) {
        std::istringstream mots(ligne);
        std::string cle, valeur;
        if (mots >> cle >> valeur && cle == "VoixParDefaut") {
            if (valeur.size() >= 2 && valeur.front() == '"' && valeur.back() == '"')
                valeur = valeur.substr(1, valeur.size() - 2);
            return valeur;
        }
    }
    return "";
}

}  // namespace

int main(int argc, char* argv[]) {
    // A server gone is seen as a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // What sits in the pipe is played after a STOP: keep the pipe small.
    fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 4096);
    voxcat::garderLesTampons();

    voxcat::Configuration configuration;
    const char* env = std::getenv("VOXCAT_VOIX");
    if (env && *env) {
        configuration.voixParDefaut = env;
    } else if (argc > 1) {
        configuration.voixParDefaut = voixDuFichier(argv[1]);
    }
    if (configuration.voixParDefaut.empty()) configuration.voixParDefaut = voxcat::nomVoixParDefaut;

    voxcat::Canal canal(STDOUT_FILENO);
    voxcat::Parole parole(canal, configuration);
    return voxcat::servir(STDIN_FILENO, canal, parole);
}
