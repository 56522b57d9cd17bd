// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers shared by the harnesses: a private working directory and whole-file I/O.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The harness works by bare file names, as the engine does, in a fresh
// directory of its own under $TMPDIR (scripts/fuzz.sh points it at memory and
// cleans up), else /dev/shm: it runs thousands of times a second.
inline void entrerDossierTemporaire(const char* prefixe) {
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string modele = std::string(base) + "/" + prefixe + ".XXXXXX";
    if (!mkdtemp(modele.data()) || chdir(modele.c_str()) != 0) {
        std::perror(modele.c_str());
        std::abort();
    }
    static std::string dossier;
    dossier = modele;
    std::atexit([] {
        std::error_code ignore;
        std::filesystem::remove_all(dossier, ignore);
    });
}

inline void verifier(bool vrai, const char* quoi) {
    if (!vrai) {
        std::fprintf(stderr, "invariant broken: %s\n", quoi);
        std::abort();
    }
}

inline void ecrireFichier(const char* nom, const void* data, std::size_t taille) {
    std::FILE* f = std::fopen(nom, "wb");
    verifier(f && std::fwrite(data, 1, taille, f) == taille && std::fclose(f) == 0, "cannot write a fixture");
}

inline std::vector<unsigned char> lireFichier(const char* nom) {
    std::vector<unsigned char> contenu;
    std::FILE* f = std::fopen(nom, "rb");
    verifier(f != nullptr, "cannot reopen an output");
    unsigned char bloc[1 << 14];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, f)) > 0) contenu.insert(contenu.end(), bloc, bloc + lus);
    std::fclose(f);
    return contenu;
}
