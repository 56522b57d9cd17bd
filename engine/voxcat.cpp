// voxcat: speaks a text file into "rendu1.wav" from the unit files of the working directory.
#include <cstdio>
#include <cstdlib>

#include "rendu.h"
#include "texte.h"

namespace {

int echec(const voxcat::Faute& faute) {
    std::fputs(voxcat::messageFaute(faute).c_str(), stdout);
    std::fflush(stdout);
    return EXIT_FAILURE;
}

}  // namespace

int main(int argc, char* argv[]) {
    voxcat::Faute faute;
    if (!voxcat::creerTampon(faute)) return echec(faute);
    if (argc < 2) return EXIT_FAILURE;
    if (!voxcat::assemblerTexte(argv[1], stdout, faute)) return echec(faute);
    if (!voxcat::fonctionconvertisseur(argc, argv, faute)) return echec(faute);
    return EXIT_SUCCESS;
}
