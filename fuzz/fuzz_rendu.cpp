// Fuzzes the pair reader and the renderer: any bytes as a coded file, rendered into a WAV file.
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
    ecrireFichier("entree.dp", data, taille);

    // The pairs the renderer must draw, from the engine's one reader.
    struct Paire { int niveau, duree; };
    std::vector<Paire> paires;
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    std::uint64_t attendus = 0;
    for (std::size_t i = 0; i < taille; ++i)
        if (lecteur.nourrir(data[i])) {
            paires.push_back({lecteur.amplitude, lecteur.force1});
            attendus += voxcat::echantillonsDuCode(lecteur.force1);
        }

    voxcat::Faute faute;
    if (!voxcat::rendreFichier("entree.dp", "sortie.wav", faute)) {
        std::fprintf(stderr, "render failed: %s", voxcat::messageFaute(faute).c_str());
        std::abort();
    }
    const std::vector<unsigned char> wav = lireFichier("sortie.wav");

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
