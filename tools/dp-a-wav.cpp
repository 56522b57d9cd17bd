// SPDX-License-Identifier: GPL-3.0-or-later
// dp-a-wav: renders one unit file, from the rest level, into a WAV file, to hear a single unit.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fichier.h"
#include "rendu.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: dp-a-wav ENTREE.dp SORTIE.wav\n", stdout);
        return EXIT_SUCCESS;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: dp-a-wav ENTREE.dp SORTIE.wav\n");
        return 2;
    }
    const char* entree = argv[1];
    const char* sortie = argv[2];
    // A unit as every reader takes it: a regular file within the units' bound.
    std::vector<unsigned char> unite;
    std::string raison;
    if (!voxcat::lireFichierVoix(entree, voxcat::maxOctetsUnite, unite, raison))
        return voxcat::signaler(voxcat::Faute{voxcat::Faute::fichier, entree, errno == ENOENT ? "" : raison});
    // Written whole or not at all: a failure leaves the output as it was.
    voxcat::Faute faute;
    const bool ok = voxcat::remplacerFichier(
        sortie, faute, [&](std::FILE* out) { return voxcat::rendreMemoire(unite, entree, out, sortie, faute); },
        entree);
    return ok ? EXIT_SUCCESS : voxcat::signaler(faute);
}
