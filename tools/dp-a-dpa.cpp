// SPDX-License-Identifier: GPL-3.0-or-later
// dp-a-dpa: writes the unit file "patron.dp" out as text, one pair code per line, into "patron.dpa".
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fichier.h"
#include "paire.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: dp-a-dpa\n"
                   "Écrit le fichier d'unité « patron.dp » du dossier courant en texte, un code de paire\n"
                   "par ligne, dans « patron.dpa ».\n",
                   stdout);
        return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    const char* const entree = "patron.dp";
    // A unit as every reader takes it: a regular file within the units' bound.
    std::vector<unsigned char> unite;
    std::string raison;
    if (!voxcat::lireFichierVoix(entree, voxcat::maxOctetsUnite, unite, raison))
        return voxcat::signaler(voxcat::Faute{voxcat::Faute::fichier, entree, errno == ENOENT ? "" : raison});
    // Written whole or not at all: a failure leaves "patron.dpa" as it was.
    voxcat::Faute faute;
    const bool ok = voxcat::remplacerFichier(
        "patron.dpa", faute,
        [&](std::FILE* out) {
            // Start value 0: a byte 255 before any code dumps as "0 0".
            voxcat::LecteurPaires lecteur(0);
            bool ecrit = true;
            for (std::size_t i = 0; ecrit && i < unite.size(); ++i)
                if (lecteur.nourrir(unite[i])) ecrit = std::fprintf(out, "%d %d\n", lecteur.amplitude, lecteur.force1) > 0;
            return ecrit;
        },
        entree);
    return ok ? EXIT_SUCCESS : voxcat::signaler(faute);
}
