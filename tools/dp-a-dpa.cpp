// dp-a-dpa: writes the unit file "patron.dp" out as text, one pair code per line, into "patron.dpa".
#include <cstdio>
#include <cstdlib>

#include "paire.h"

namespace {

int echec(const char* nom) {
    std::fprintf(stderr, "Ce fichier ne va pas %s\n", nom);
    return EXIT_FAILURE;
}

}  // namespace

int main() {
    const char* const entree = "patron.dp";
    const char* const sortie = "patron.dpa";
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echec(entree);
    std::FILE* out = std::fopen(sortie, "w");
    if (!out) {
        std::fclose(in);
        return echec(sortie);
    }
    // Start value 0: a byte 255 before any code dumps as "0 0".
    voxcat::LecteurPaires lecteur(0);
    bool ecrit = true;
    int c;
    while (ecrit && (c = std::getc(in)) != EOF)
        if (lecteur.nourrir(static_cast<unsigned char>(c)))
            ecrit = std::fprintf(out, "%d %d\n", lecteur.amplitude, lecteur.force1) > 0;
    const bool lu = !std::ferror(in);
    std::fclose(in);
    const bool ferme = std::fclose(out) == 0;
    if (!lu) return echec(entree);
    if (!ecrit || !ferme) return echec(sortie);
    return EXIT_SUCCESS;
}
