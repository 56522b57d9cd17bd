// SPDX-License-Identifier: GPL-3.0-or-later
// dpa-a-dp: builds the unit file "patron.dp" from its text form "patron.dpa".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "faute.h"
#include "patron.h"

int main() {
    // The whole text is checked before anything is written: bad text leaves
    // "patron.dp" exactly as it was.
    std::string texte;
    if (!voxcat::lireEntier("patron.dpa", texte)) return voxcat::signaler(voxcat::fauteFichier("patron.dpa"));
    std::vector<unsigned char> octets;
    std::string erreur;
    if (!voxcat::lirePatron(texte, octets, erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    if (!voxcat::ecrireEntier("patron.dp", octets)) return voxcat::signaler(voxcat::fauteFichier("patron.dp"));
    return EXIT_SUCCESS;
}
