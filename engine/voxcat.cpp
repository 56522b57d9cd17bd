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
    // The assembly counts the samples and writes down which unit lies where
    // (in a scratch file that goes with the process), so that the renderer
    // reads "tampon.dp" once and copies a unit's samples when it meets it again.
    voxcat::Releve releve;
    releve.plan = std::tmpfile();
    std::FILE* const plan = releve.plan;
    if (!voxcat::assemblerTexte(argv[1], stdout, faute, &releve)) return echec(faute);
    if (releve.plan) std::rewind(releve.plan);
    if (!voxcat::fonctionconvertisseur(argc, argv, faute, releve.echantillons, releve.plan)) return echec(faute);
    if (plan) std::fclose(plan);
    return EXIT_SUCCESS;
}
