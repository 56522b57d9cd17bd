// SPDX-License-Identifier: GPL-3.0-or-later
// mcd: the mel-cepstral distortion of a sound against a reference, for the benchmark scripts.
//
// Usage: mcd REF TEST   (any files libsndfile reads)
// Prints "mcd MCD DURATION_RATIO": MCD in dB along the time-warping path, and
// the length of TEST over that of REF, both trimmed of their silence.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "encodeur.h"
#include "faute.h"
#include "mcd.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mcd REF TEST\n");
        return 2;
    }
    std::vector<float> sons[2];
    for (int i = 0; i < 2; ++i) {
        std::string erreur;
        if (!voxcat::lireEnregistrement(argv[i + 1], sons[i], erreur)) {
            std::fprintf(stderr, "mcd: %s\n", voxcat::messageFichier(argv[i + 1], erreur).c_str());
            return 1;
        }
    }
    const voxcat::DistanceMel d = voxcat::distanceMel(sons[0], voxcat::frequenceUnites, sons[1],
                                                      voxcat::frequenceUnites);
    if (std::isnan(d.mcd)) {
        std::fprintf(stderr, "mcd: a sound is too short to measure\n");
        return 1;
    }
    std::printf("mcd %.2f %.2f\n", d.mcd, d.rapportDurees);
    return 0;
}
