// voxcat: speaks a text file into "rendu1.wav" from the unit files of the working directory.
#include <cstdint>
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
    std::uint64_t echantillons = 0;
    if (!voxcat::assemblerTexte(argv[1], stdout, faute, &echantillons)) return echec(faute);
    // The count comes from the assembly: the renderer reads "tampon.dp" once.
    if (!voxcat::fonctionconvertisseur(argc, argv, faute, echantillons)) return echec(faute);
    return EXIT_SUCCESS;
}
