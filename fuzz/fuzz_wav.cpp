// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes wav-a-dp's input: any file bytes read as a recording, then encoded as
// the tool does; the unit must be well formed and sound as the engine renders it.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "encodeur.h"
#include "mcd.h"
#include "paire.h"
#include "rendu.h"
#include "temp_fuzz.h"

namespace {

// Encoding costs about half a second per second of sound: a fuzzed input is
// cut to 1,000 samples so that the harness keeps its pace.
constexpr std::size_t echantillonsMax = 1000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-wav");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    ecrireFichier("entree.wav", data, taille);
    std::vector<float> son;
    std::string erreur;
    if (!voxcat::lireEnregistrement("entree.wav", son, erreur)) {
        verifier(!erreur.empty(), "a refused recording without a reason");
        return 0;
    }
    if (son.empty()) return 0;
    bool finis = true;
    for (float x : son) finis = finis && std::isfinite(x);
    verifier(finis, "the reader let an infinite or NaN sample through");
    if (son.size() > echantillonsMax) son.resize(echantillonsMax);
    voxcat::normaliser(son, 32000);

    const voxcat::Unite unite = voxcat::encoderUnite(son, voxcat::ReglagesEncodeur{});
    const auto& o = unite.octets;
    verifier(o.size() % 2 == 0, "odd unit file");
    verifier(o.size() >= 2 && o[o.size() - 2] == voxcat::niveauRepos, "the unit does not end at the rest level");
    for (unsigned char octet : o) verifier(octet != 255, "a byte that is no code");

    // What a player hears of the unit, rendered by the engine from the rest level.
    std::vector<std::int16_t> entendu;
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    std::uint16_t v[voxcat::maxParSegment];
    int P = voxcat::niveauDepart;
    for (unsigned char octet : o)
        if (lecteur.nourrir(octet)) {
            const int T = lecteur.amplitude * 256;
            const int n = voxcat::segment(P, T, lecteur.force1, v);
            for (int k = 0; k < n; ++k) entendu.push_back(voxcat::sonEntendu(v[k]));
            P = T;
        }
    verifier(entendu.size() == son.size(), "the unit is not as long as the recording");
    verifier(entendu == unite.entendu, "the encoder's idea of the sound differs from the engine's");
    verifier(!std::isnan(unite.snr), "SNR is not a number");

    // The MCD wav-a-dp prints: a distance, or no number when a sound is too short.
    const std::vector<float> rendu(entendu.begin(), entendu.end());
    const double mcd = voxcat::distanceMel(son, voxcat::frequenceUnites, rendu, voxcat::frequenceUnites).mcd;
    verifier(std::isnan(mcd) || (std::isfinite(mcd) && mcd >= 0), "MCD neither a distance nor absent");
    return 0;
}
