// SPDX-License-Identifier: GPL-3.0-or-later
// dp-a-dpa: writes the unit file "patron.dp" out as text, one pair code per line, into "patron.dpa".
#include <cstdio>
#include <cstdlib>

#include "fichier.h"
#include "paire.h"

int main() {
    const char* const entree = "patron.dp";
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return voxcat::signaler(voxcat::fauteFichier(entree));
    // Written whole or not at all: a failure leaves "patron.dpa" as it was.
    voxcat::Faute faute;
    const bool ok = voxcat::remplacerFichier("patron.dpa", faute, [&](std::FILE* out) {
        // Start value 0: a byte 255 before any code dumps as "0 0".
        voxcat::LecteurPaires lecteur(0);
        bool ecrit = true;
        int c;
        while (ecrit && (c = std::getc(in)) != EOF)
            if (lecteur.nourrir(static_cast<unsigned char>(c)))
                ecrit = std::fprintf(out, "%d %d\n", lecteur.amplitude, lecteur.force1) > 0;
        return ecrit && (!std::ferror(in) || voxcat::echouer(faute, voxcat::Faute::fichier, entree));
    });
    std::fclose(in);
    return ok ? EXIT_SUCCESS : voxcat::signaler(faute);
}
