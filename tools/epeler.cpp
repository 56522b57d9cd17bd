// epeler: ordinary French text (FILE, or standard input) to the pair spelling the default voice speaks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "epeler.h"

namespace {

bool lireTout(std::FILE* f, std::string& texte) {
    char bloc[1 << 16];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, f)) > 0) texte.append(bloc, lus);
    return !std::ferror(f);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: epeler [FICHIER]\n");
        return 2;
    }
    std::string texte;
    if (argc == 2) {
        std::FILE* f = std::fopen(argv[1], "rb");
        const bool lu = f && lireTout(f, texte);
        if (f) std::fclose(f);
        if (!lu) {
            std::fprintf(stderr, "Ce fichier ne va pas %s\n", argv[1]);
            return EXIT_FAILURE;
        }
    } else if (!lireTout(stdin, texte)) {
        std::fprintf(stderr, "epeler: cannot read standard input\n");
        return EXIT_FAILURE;
    }
    std::string paires, erreur;
    if (!voxcat::epeler(texte, paires, erreur)) {
        std::fprintf(stderr, "epeler: %s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    if (std::fwrite(paires.data(), 1, paires.size(), stdout) != paires.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "epeler: cannot write the spelling\n");
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
