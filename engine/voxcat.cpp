// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat: speaks a text file into "rendu1.wav" from the unit files of the working directory.
#include <cstdio>
#include <cstdlib>

#include "texte.h"

int main(int argc, char* argv[]) {
    voxcat::Faute faute;
    voxcat::refuserLesLus(argc > 1 ? argv[1] : nullptr);
    // Its faults are named on standard output, behind the trace.
    if (!voxcat::creerTampon(faute) || argc < 2 || !voxcat::parlerFichier(argv[1], stdout, faute))
        return voxcat::signaler(faute, stdout);
    // A trace that could not be written fails the run too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return voxcat::signaler(voxcat::fauteFichier("(sortie standard)"));
    return EXIT_SUCCESS;
}
