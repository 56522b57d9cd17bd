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
    const bool ok = voxcat::remplacerFichier(sortie, [&](std::FILE* out) {
        return voxcat::rendreFichier(argv[1], out, sortie, faute);
    });
    if (!ok) {
        // A fault of the temporary file, or of its rename, is the output's.
        if (faute.genre == voxcat::Faute::aucune) voxcat::echouer(faute, voxcat::Faute::fichier, sortie);
        std::fputs(voxcat::messageFaute(faute).c_str(), stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
