// SPDX-License-Identifier: GPL-3.0-or-later
// epeler: ordinary French text (FILE, or standard input) to the pair spelling the default voice speaks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document.h"
#include "dossier.h"
#include "epeler.h"
#include "fichier.h"

int main(int argc, char* argv[]) {
    const char* const usage = "usage: epeler [FICHIER]\n";
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("%s"
                    "Écrit sur la sortie standard le texte français de FICHIER (ou de l'entrée standard)\n"
                    "en paires de lettres, comme la voix par défaut les dit.\n",
                    usage);
        return EXIT_SUCCESS;
    }
    if (argc > 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string entree = argc == 2 ? argv[1] : "-";
    std::string texte;
    if (!(argc == 2 ? voxcat::lireEntier(entree, texte) : voxcat::lireTout(stdin, texte))) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(entree, std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    std::string raison;
    if (!voxcat::decoderTexte(texte, raison)) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(entree, raison).c_str());
        return EXIT_FAILURE;
    }
    // Through the front end as every program reads French: the lexicons, then normalisation.
    std::string paires, erreur, erreurs;
    const auto lexique = voxcat::lexiqueParDefaut(erreurs);
    if (!erreurs.empty()) std::fprintf(stderr, "epeler: lignes passées :\n%s", erreurs.c_str());
    if (!voxcat::epeler(voxcat::preparerTexte(texte, lexique.get()), paires, erreur)) {
        std::fprintf(stderr, "epeler: %s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    if (std::fwrite(paires.data(), 1, paires.size(), stdout) != paires.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier("(sortie standard)", std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
