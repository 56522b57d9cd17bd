// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes voxcat's text scan: any text, a small unit set, the trace and "tampon.dp"
// compared with what the text calls for, worked out here letter by letter,
// the sample count made on the way compared with the header pass's, and the
// render through the plan of the units compared with the plain one.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rendu.h"
#include "temp_fuzz.h"
#include "texte.h"

namespace {

// The unit set: every pair of a, b, A, B and the space, of lengths 0 to 4
// (odd ones shift the pairing of what follows). "BB.dp" is a directory, so
// it opens but cannot be read; every other pair is missing.
std::map<std::string, std::vector<unsigned char>> unites;
const char* const repertoire = "BB.dp";

void creerUnites() {
    const char lettres[] = "abAB";
    unsigned graine = 7;
    auto ajouter = [&](const std::string& nom) {
        std::vector<unsigned char> octets(graine % 5);
        for (auto& o : octets) o = static_cast<unsigned char>(graine = graine * 73 + 41);
        graine = (graine & 0xFFFF) + 3;
        ecrireFichier(nom.c_str(), octets.data(), octets.size());
        unites[nom] = octets;
    };
    for (const char* a = lettres; *a; ++a)
        for (const char* b = lettres; *b; ++b)
            if (std::string(1, *a) + *b + ".dp" != repertoire) ajouter(std::string(1, *a) + *b + ".dp");
    ajouter(" .dp");
    verifier(mkdir(repertoire, 0755) == 0, "cannot make the directory unit");
}

bool lettre(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-texte");
    creerUnites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    ecrireFichier("texte.txt", data, taille);

    // Expected: trace, buffer, and the unit that stops the run, if any.
    std::string trace;
    std::vector<unsigned char> tampon = {0x80, 0x02};
    std::string arret;
    int tenue = -1;
    for (std::size_t i = 0; i < taille && arret.empty(); ++i) {
        const unsigned char c = data[i];
        if (c == '\n') continue;
        trace += "lettre debut est " + std::to_string(c) + "\n";
        std::string nom;
        if (lettre(c) && tenue < 0) {
            tenue = c;
        } else if (lettre(c)) {
            nom = std::string(1, static_cast<char>(tenue)) + static_cast<char>(c) + ".dp";
            tenue = -1;
        } else if (c == ' ') {
            nom = " .dp";
            tenue = -1;
        }
        if (nom.empty()) continue;
        trace += "passemoi est " + nom + "\n";
        auto u = unites.find(nom);
        if (u == unites.end()) arret = nom;
        else tampon.insert(tampon.end(), u->second.begin(), u->second.end());
    }

    voxcat::Faute faute;
    verifier(voxcat::creerTampon(faute), "cannot create tampon.dp");
    char* sortie = nullptr;
    std::size_t longueur = 0;
    std::FILE* flux = open_memstream(&sortie, &longueur);
    voxcat::Releve releve;
    voxcat::Plan plan;
    releve.plan = &plan;
    const bool ok = voxcat::assemblerTexte("texte.txt", flux, faute, &releve);
    const std::uint64_t compte = releve.echantillons;
    std::fclose(flux);
    const std::string obtenue(sortie, longueur);
    std::free(sortie);

    verifier(ok == arret.empty(), ok ? "a missing unit went unnoticed" : "the scan failed on a good text");
    if (!ok) verifier(faute.genre == voxcat::Faute::fichier && faute.nom == arret, "the fault names another file");
    verifier(obtenue == trace, "trace lines differ");
    verifier(lireFichier("tampon.dp") == tampon, "tampon.dp differs from the units called for");
    if (ok) {
        // The count made on the way is the header pass's over the finished file.
        std::FILE* f = std::fopen("tampon.dp", "rb");
        std::uint64_t attendu = 0;
        voxcat::Faute f2;
        verifier(f && voxcat::compterEchantillons(f, "tampon.dp", attendu, f2), "cannot count tampon.dp");
        std::fclose(f);
        verifier(compte == attendu, "the assembly's sample count is not the header pass's");

        // Rendered with the plan (units met again copied) and without: the same bytes.
        verifier(plan.entier(), "no plan");
        auto rendre = [](voxcat::Plan* p) {
            std::FILE* in = std::fopen("tampon.dp", "rb");
            std::FILE* out = std::tmpfile();
            voxcat::Faute f3;
            verifier(in && out && voxcat::rendreFlux(in, "tampon.dp", out, "sortie", f3, p), "cannot render");
            std::fclose(in);
            std::string octets;
            std::rewind(out);
            char bloc[1 << 14];
            std::size_t n;
            while ((n = std::fread(bloc, 1, sizeof bloc, out)) > 0) octets.append(bloc, n);
            std::fclose(out);
            return octets;
        };
        verifier(rendre(&plan) == rendre(nullptr), "the render with the plan differs from the plain render");
    }
    return 0;
}
