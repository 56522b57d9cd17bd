// SPDX-License-Identifier: GPL-3.0-or-later
// encodeur-bench: MCD, SNR, bytes per second and speed of the encoder on French speech made by espeak-ng.
//
// Usage: encodeur-bench [--runs N] [QUALITE...]   (default: qualities 4 6 8 10, 3 runs)
// It speaks a few sentences with espeak-ng into a fresh directory under
// $TMPDIR, reads each clip as wav-a-dp does (44100 Hz, peak-normalized to the
// same level), encodes it at every quality and prints, per quality, the mean
// MCD of the clips, the SNR over all clips, the unit bytes per second of speech and the speed as
// seconds of speech encoded per second of CPU time on one core (median of
// the runs, interleaved with the other qualities).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "encodeur.h"
#include "mcd.h"
#include "mesures.h"

namespace {

const char* const phrases[] = {
    "Le petit chat dort sur le canapé pendant que la pluie tombe doucement.",
    "Nous irons au marché demain matin pour acheter des fruits et du pain.",
    "Quelle heure est-il? Il est presque midi, et le soleil brille enfin.",
    "Les enfants chantent une chanson ancienne dans la cour de l'école.",
    "Six cent quarante-deux kilomètres séparent ces deux villes du sud.",
};

constexpr double crete = 32000;  // as wav-a-dp normalizes

}  // namespace

int main(int argc, char* argv[]) {
    int essais = 3;
    std::vector<double> qualites;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) essais = std::max(1, std::atoi(argv[++i]));
        else qualites.push_back(std::atof(argv[i]));
    }
    if (qualites.empty()) qualites = {4, 6, 8, 10};

    std::string dossier = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/encodeur-bench-XXXXXX");
    if (!mkdtemp(dossier.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<std::vector<float>> clips;
    double secondes = 0;
    for (std::size_t i = 0; i < std::size(phrases); ++i) {
        const std::string wav = dossier + "/phrase" + std::to_string(i) + ".wav";
        const std::string commande = "espeak-ng -v fr -w '" + wav + "' \"" + phrases[i] + "\"";
        std::vector<float> son;
        std::string erreur;
        if (std::system(commande.c_str()) != 0 || !voxcat::lireEnregistrement(wav, son, erreur)) {
            std::fprintf(stderr, "encodeur-bench: espeak-ng failed (%s)\n", erreur.c_str());
            return 1;
        }
        std::remove(wav.c_str());
        voxcat::normaliser(son, crete);
        secondes += static_cast<double>(son.size()) / voxcat::frequenceUnites;
        clips.push_back(std::move(son));
    }
    rmdir(dossier.c_str());
    std::printf("%zu espeak-ng clips (fr), %.2f s of speech in all, peak-normalized; %d runs, medians\n\n",
                clips.size(), secondes, essais);

    struct Mesure {
        double mcd = 0, snr = 0, octetsParSeconde = 0;
        std::vector<double> vitesses;
    };
    std::vector<Mesure> mesures(qualites.size());
    for (int e = 0; e < essais; ++e)
        for (std::size_t q = 0; q < qualites.size(); ++q) {
            voxcat::ReglagesEncodeur reglages;
            reglages.qualite = qualites[q];
            reglages.debitMax = 0;  // each quality as asked, as wav-a-dp -q does
            reglages.mcdVise = 0;
            double signal = 0, bruit = 0, octets = 0, cpu = 0, mcd = 0;
            for (const auto& clip : clips) {
                const double debut = tempsProcesseur();
                const voxcat::Unite u = voxcat::encoderUnite(clip, reglages);
                cpu += tempsProcesseur() - debut;
                octets += u.octets.size();
                const std::vector<float> entendu(u.entendu.begin(), u.entendu.end());
                mcd += voxcat::distanceMel(clip, voxcat::frequenceUnites, entendu, voxcat::frequenceUnites).mcd;
                for (std::size_t i = 0; i < clip.size(); ++i) {
                    signal += static_cast<double>(clip[i]) * clip[i];
                    const double e = u.entendu[i] - voxcat::decalageRepos - static_cast<double>(clip[i]);
                    bruit += e * e;
                }
            }
            mesures[q].mcd = mcd / clips.size();
            mesures[q].snr = 10 * std::log10(signal / bruit);
            mesures[q].octetsParSeconde = octets / secondes;
            mesures[q].vitesses.push_back(secondes / cpu);
        }

    std::printf("| -q | MCD, mean | SNR (dB) | bytes/s | x real time, one core |\n|---|---|---|---|---|\n");
    for (std::size_t q = 0; q < qualites.size(); ++q)
        std::printf("| %g | %.2f | %.2f | %.0f | %.2f |\n", qualites[q], mesures[q].mcd, mesures[q].snr,
                    mesures[q].octetsParSeconde, mediane(mesures[q].vitesses));
    std::printf("\nPer clip and against the targets: qualite-bench\n");
    return 0;
}
