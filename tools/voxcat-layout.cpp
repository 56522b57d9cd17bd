// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat-layout: prepares a working directory for voxcat and pupitre from a voice.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dossier.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: voxcat-layout [-v VOIX] [-m VOXCAT] DOSSIER\n", stdout);
        return EXIT_SUCCESS;
    }
    std::string voix = voxcat::voixParDefaut(), moteur = voxcat::moteurParDefaut(), dossier;
    for (int i = 1; i < argc; ++i) {
        const bool valeur = i + 1 < argc;
        if (valeur && (!std::strcmp(argv[i], "-v") || !std::strcmp(argv[i], "--voix"))) {
            voix = voxcat::trouverVoix(argv[++i]);
        } else if (valeur && (!std::strcmp(argv[i], "-m") || !std::strcmp(argv[i], "--moteur"))) {
            moteur = argv[++i];
        } else if (dossier.empty() && argv[i][0] != '-') {
            dossier = argv[i];
        } else {
            dossier.clear();
            break;
        }
    }
    if (dossier.empty()) {
        std::fprintf(stderr, "usage: voxcat-layout [-v VOIX] [-m VOXCAT] DOSSIER\n");
        return 2;
    }
    std::string erreur;
    if (!voxcat::preparerDossier(dossier, voix, moteur, erreur)) {
        std::fprintf(stderr, "voxcat-layout: %s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    std::printf("Dossier de travail pret: %s\n", dossier.c_str());
    return EXIT_SUCCESS;
}
