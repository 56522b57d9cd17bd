// SPDX-License-Identifier: GPL-3.0-or-later
// dpa-a-dp: builds the unit file "patron.dp" from its text form "patron.dpa".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "faute.h"
#include "patron.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: dpa-a-dp\n"
                   "Écrit le texte « patron.dpa » du dossier courant (un code de paire par ligne) en\n"
                   "fichier d'unité « patron.dp ».\n",
                   stdout);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    const char* const entree = "patron.dpa";
    // The whole text is checked before anything is written: bad text leaves
    // "patron.dp" exactly as it was.
    std::string texte, raison;
    if (!voxcat::lireFichierVoix(entree, voxcat::maxOctetsPatron, texte, raison))
        return voxcat::signaler(voxcat::Faute{voxcat::Faute::fichier, entree, errno == ENOENT ? "" : raison});
    std::vector<unsigned char> octets;
    std::string erreur;
    if (!voxcat::lirePatron(texte, octets, erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    voxcat::Faute faute;
    if (!voxcat::ecrireEntier("patron.dp", octets, faute, entree)) return voxcat::signaler(faute);
    return EXIT_SUCCESS;
}
