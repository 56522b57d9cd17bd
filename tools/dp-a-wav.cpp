// dp-a-wav: renders one unit file, from the rest level, into a WAV file, to hear a single unit.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "rendu.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dp-a-wav ENTREE.dp SORTIE.wav\n");
        return 2;
    }
    const std::string sortie = argv[2];
    // Rendered beside the output, then renamed: a failure leaves the output as it was.
    std::string temporaire = sortie + ".XXXXXX";
    const int fd = mkstemp(temporaire.data());
    if (fd < 0) {
        std::fprintf(stderr, "Ce fichier ne va pas %s\n", sortie.c_str());
        return EXIT_FAILURE;
    }
    close(fd);
    voxcat::Faute faute;
    if (!voxcat::rendreFichier(argv[1], temporaire.c_str(), faute)) {
        std::remove(temporaire.c_str());
        if (faute.nom == temporaire) faute.nom = sortie;
        std::fputs(voxcat::messageFaute(faute).c_str(), stderr);
        return EXIT_FAILURE;
    }
    if (std::rename(temporaire.c_str(), sortie.c_str()) != 0) {
        std::remove(temporaire.c_str());
        std::fprintf(stderr, "Ce fichier ne va pas %s\n", sortie.c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
