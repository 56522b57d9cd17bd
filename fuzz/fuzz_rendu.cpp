// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the pair reader and the renderer along the path voxcat ships: any bytes as units, spoken into a WAV file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "paire.h"
#include "rendu.h"
#include "temp_fuzz.h"
#include "texte.h"

namespace {

std::uint32_t lireU32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-rendu");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    // The input cut into two units and the space unit, called again and again
    // by a text: the assembly's count and plan, units copied when met again,
    // and pairs left open across units are all on the way.
    const std::size_t moitie = taille / 2;
    ecrireFichier("ab.dp", data, moitie);
    ecrireFichier("cd.dp", data + moitie, taille - moitie);
    ecrireFichier(" .dp", data, std::min<std::size_t>(taille, 3));
    const char texte[] = "ab cd ab";
    ecrireFichier("texte.txt", texte, sizeof texte - 1);
    voxcat::Faute faute;
    std::FILE* trace = std::fopen("/dev/null", "w");
    verifier(trace != nullptr, "cannot open /dev/null");
    if (!voxcat::creerTampon(faute) || !voxcat::parlerFichier("texte.txt", trace, faute)) {
        std::fprintf(stderr, "render failed: %s", voxcat::messageFaute(faute).c_str());
        std::abort();
    }
    std::fclose(trace);
    const std::vector<unsigned char> wav = lireFichier("rendu1.wav");
    const std::vector<unsigned char> tampon = lireFichier("tampon.dp");

    // The pairs the renderer must draw, from the engine's one reader.
    struct Paire { int niveau, duree; };
    std::vector<Paire> paires;
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    std::uint64_t attendus = 0;
    for (unsigned char o : tampon)
        if (lecteur.nourrir(o)) {
            paires.push_back({lecteur.amplitude, lecteur.force1});
            attendus += voxcat::echantillonsDuCode(lecteur.force1);
        }

    // The file rendered on its own, counted by a pass of its own, is the same.
    verifier(voxcat::rendreFichier("tampon.dp", "sortie.wav", faute), "the plain render failed");
    verifier(lireFichier("sortie.wav") == wav, "voxcat's render differs from the plain render of tampon.dp");

    // The header's sizes say exactly what follows it.
    verifier(wav.size() >= 44, "shorter than a header");
    verifier(std::memcmp(wav.data(), "RIFF", 4) == 0 && std::memcmp(wav.data() + 8, "WAVEfmt ", 8) == 0 &&
                 std::memcmp(wav.data() + 36, "data", 4) == 0,
             "header tags");
    verifier(lireU32(&wav[40]) == 2 * attendus, "data size is not twice the pair count of samples");
    verifier(lireU32(&wav[4]) == 2 * attendus + 36, "RIFF size");
    verifier(wav.size() == 44 + 2 * attendus, "file length differs from the header");

    // Every segment stays between its two levels, moves one way only, and the
    // stream is the segments' samples back to back (buffering loses nothing).
    std::vector<std::uint16_t> seg(voxcat::maxParSegment);
    std::size_t pos = 44;
    int P = voxcat::niveauDepart;
    for (const Paire& p : paires) {
        const int T = p.niveau * 256;
        const int n = voxcat::segment(P, T, p.duree, seg.data());
        verifier(n == voxcat::echantillonsDuCode(p.duree), "segment length");
        const int bas = std::min(P, T), haut = std::max(P, T);
        int avant = P;
        for (int k = 0; k < n; ++k, pos += 2) {
            const int v = (wav[pos] | wav[pos + 1] << 8) ^ 0x8080;
            unsigned char octets[2];
            voxcat::encoderEchantillon(v, octets);
            verifier(octets[0] == wav[pos] && octets[1] == wav[pos + 1], "sample bytes do not map back");
            verifier(v == seg[k], "stream differs from the segment");
            verifier(v >= bas && v <= haut, "sample outside its two levels");
            verifier(P > T ? v <= avant : v >= avant, "segment turns back");
            avant = v;
        }
        if (p.duree <= 1) verifier(seg[0] == T, "a one-sample segment is not its target");
        P = T;
    }
    verifier(pos == wav.size(), "samples left over");
    return 0;
}
