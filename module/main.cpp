// SPDX-License-Identifier: GPL-3.0-or-later
// sd_voxcat: voxcat as a speech-dispatcher output module, on standard input and output.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "canal.h"
#include "dossier.h"
#include "journal.h"
#include "memoire.h"
#include "parole.h"
#include "protocole.h"

namespace fs = std::filesystem;

namespace {

// The voices beside the program in a build tree (BUILD/module/sd_voxcat and
// BUILD/share/voxcat/voix), else where the package installs them.
std::string dossierDesVoixDuModule() {
    std::error_code e;
    const fs::path soi = fs::read_symlink("/proc/self/exe", e);
    if (!e) {
        const fs::path voisin = (soi.parent_path() / ".." / "share" / "voxcat" / "voix").lexically_normal();
        if (fs::is_directory(voisin, e)) return voisin.string();
    }
    return VOXCAT_DONNEES;
}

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
    configuration.dossierDesVoix = dossierDesVoixDuModule();
    const char* env = std::getenv("VOXCAT_VOIX");
    if (env && *env) {
        configuration.voixParDefaut = env;
    } else if (argc > 1) {
        configuration.voixParDefaut = voixDuFichier(argv[1]);
    }
    if (configuration.voixParDefaut.empty()) {
        configuration.voixParDefaut = voxcat::nomVoixParDefaut;
        if (voxcat::estUneVoix(configuration.dossierDesVoix + "/naturelle")) configuration.voixParDefaut = "naturelle";
    }

    voxcat::Canal canal(STDOUT_FILENO);
    voxcat::Parole parole(canal, configuration);
    return voxcat::servir(STDIN_FILENO, canal, parole);
}
