// SPDX-License-Identifier: GPL-3.0-or-later
// dp-a-wav: renders one unit file, from the rest level, into a WAV file, to hear a single unit.
#include <cstdio>
#include <cstdlib>

#include "fichier.h"
#include "rendu.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dp-a-wav ENTREE.dp SORTIE.wav\n");
        return 2;
    }
    const char* sortie = argv[2];
    // Written whole or not at all: a failure leaves the output as it was.
    voxcat::Faute faute;
    const bool ok = voxcat::remplacerFichier(sortie, faute, [&](std::FILE* out) {
        return voxcat::rendreFichier(argv[1], out, sortie, faute);
    });
    return ok ? EXIT_SUCCESS : voxcat::signaler(faute);
}
