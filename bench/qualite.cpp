// SPDX-License-Identifier: GPL-3.0-or-later
// qualite-bench: how close wav-a-dp's units sound to their recordings, what they cost, how fast.
//
// Usage: qualite-bench [--runs N] [--q "Q1 Q2 ..."] [--mcd "M1 M2 ..."] [RECORDING...]
// Speaks French and English sentences with espeak-ng into a fresh directory
// under $TMPDIR, adds the recordings of speech found on this system (and any
// given), reads each as wav-a-dp does (44100 Hz, peak-normalized), and prints:
//   - per clip at the defaults (an MCD aimed at, under a ceiling): the quality
//     the search settled on, MCD against the clip, SNR, unit bytes per second
//     and encoding speed (seconds of sound per second of CPU on one core,
//     median of the runs), each checked against its target;
//   - rate-distortion tables over the MCD aimed at and over a fixed -q: MCD
//     (mean, worst), SNR (worst), bytes per second (mean, worst) and speed
//     over all clips.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "encodeur.h"
#include "mcd.h"
#include "mesures.h"

namespace {

struct Phrase {
    const char* voix;
    const char* texte;
};

const Phrase phrases[] = {
    {"fr", "Le petit chat dort sur le canapé pendant que la pluie tombe doucement."},
    {"fr", "Nous irons au marché demain matin pour acheter des fruits et du pain."},
    {"fr", "Six cent quarante-deux kilomètres séparent ces deux villes du sud."},
    {"fr", "Chaque soir, ma soeur cherche ses chaussures sous la chaise."},
    {"en", "The quick brown fox jumps over the lazy dog while the rain keeps falling."},
    {"en", "She sells sea shells by the sea shore, and the shells she sells are surely seashells."},
    {"en", "Would you like a cup of tea before we leave for the station?"},
};

// Recordings of speech that Debian packages ship; whichever exist are used.
const char* const enregistrements[] = {
    "/usr/share/sounds/speech-dispatcher/dummy-message.wav",
};

constexpr double crete = 32000;  // as wav-a-dp normalizes

// Targets at the defaults, on every clip. The search for the quality codes a
// clip three or four times over with the quick search, then once in full.
constexpr double mcdMax = 15, octetsMax = 20000, snrMin = 24, vitesseMin = 1;

struct Clip {
    std::string nom;
    std::vector<float> son;
    double secondes() const { return static_cast<double>(son.size()) / voxcat::frequenceUnites; }
};

struct Mesure {
    double mcd = 0, snr = 0, octetsParSeconde = 0, vitesse = 0, qualite = 0;
};

// At the encoder's defaults, at a quality kept whatever it costs (as
// wav-a-dp -q does), or aiming at an MCD with no ceiling (wav-a-dp -m M -d 0).
Mesure mesurer(const Clip& c, int essais, const double* qualite = nullptr, const double* mcd = nullptr) {
    voxcat::ReglagesEncodeur reglages;
    if (qualite) {
        reglages.qualite = *qualite;
        reglages.debitMax = 0;
        reglages.mcdVise = 0;
    }
    if (mcd) {
        reglages.mcdVise = *mcd;
        reglages.debitMax = 0;
    }
    std::vector<double> vitesses;
    voxcat::Unite u;
    for (int e = 0; e < essais; ++e) {
        const double debut = tempsProcesseur();
        u = voxcat::encoderUnite(c.son, reglages);
        vitesses.push_back(c.secondes() / (tempsProcesseur() - debut));
    }
    const std::vector<float> entendu(u.entendu.begin(), u.entendu.end());
    Mesure m;
    m.mcd = voxcat::distanceMel(c.son, voxcat::frequenceUnites, entendu, voxcat::frequenceUnites).mcd;
    m.snr = u.snr;
    m.octetsParSeconde = u.octets.size() / c.secondes();
    m.vitesse = mediane(vitesses);
    m.qualite = u.qualite;
    return m;
}

const char* verdict(bool ok) { return ok ? "ok" : "MISSED"; }

}  // namespace

int main(int argc, char* argv[]) {
    int essais = 3;
    std::vector<double> qualites = {3, 4, 5, 6, 7, 8, 10, 12};
    std::vector<double> mcds = {8, 10, 12, 14};
    std::vector<std::string> enPlus;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            essais = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--q") == 0 && i + 1 < argc) {
            qualites.clear();
            std::istringstream liste(argv[++i]);
            for (double q; liste >> q;) qualites.push_back(q);
        } else if (std::strcmp(argv[i], "--mcd") == 0 && i + 1 < argc) {
            mcds.clear();
            std::istringstream liste(argv[++i]);
            for (double m; liste >> m;) mcds.push_back(m);
        } else {
            enPlus.push_back(argv[i]);
        }
    }

    std::string dossier = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/qualite-bench-XXXXXX");
    if (!mkdtemp(dossier.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<Clip> clips;
    auto ajouter = [&](const std::string& nom, const std::string& fichier) {
        Clip c{nom, {}};
        std::string erreur;
        if (!voxcat::lireEnregistrement(fichier, c.son, erreur) || c.son.empty()) {
            std::fprintf(stderr, "qualite-bench: %s: %s\n", fichier.c_str(), erreur.c_str());
            return false;
        }
        voxcat::normaliser(c.son, crete);
        clips.push_back(std::move(c));
        return true;
    };
    int n = 0;
    for (const auto& p : phrases) {
        const std::string wav = dossier + "/phrase" + std::to_string(n++) + ".wav";
        const std::string commande = std::string("espeak-ng -v ") + p.voix + " -w '" + wav + "' \"" + p.texte + "\"";
        const bool ok = std::system(commande.c_str()) == 0 && ajouter(std::string("espeak-ng ") + p.voix + ": " + p.texte, wav);
        std::remove(wav.c_str());
        if (!ok) {
            std::fprintf(stderr, "qualite-bench: espeak-ng failed\n");
            rmdir(dossier.c_str());
            return 1;
        }
    }
    rmdir(dossier.c_str());
    int naturels = 0;
    for (const char* f : enregistrements)
        if (access(f, R_OK) == 0 && ajouter(std::string("recording: ") + f, f)) ++naturels;
    for (const auto& f : enPlus)
        if (ajouter("recording: " + f, f)) ++naturels;
    if (naturels == 0) std::printf("No recording of natural speech found on this system: espeak-ng clips only.\n");

    double total = 0;
    for (const auto& c : clips) total += c.secondes();
    std::printf("%zu clips, %.1f s of sound, peak-normalized as wav-a-dp does; MCD against the clip as encoded\n"
                "(c1..c12, dB); speed: seconds of sound per second of CPU, one core, median of %d runs.\n\n",
                clips.size(), total, essais);

    const voxcat::ReglagesEncodeur defauts;
    const double defaut = defauts.qualite;
    std::printf("At the defaults (MCD %g aimed at, at most %g bytes/s: the quality a clip was coded at is shown);\n"
                "targets: MCD <= %g, bytes/s <= %g, SNR >= %g dB, speed >= %gx\n\n",
                defauts.mcdVise, defauts.debitMax, mcdMax, octetsMax, snrMin, vitesseMin);
    std::printf("| clip | s | -q | MCD | SNR (dB) | bytes/s | x real time | targets |\n|---|---|---|---|---|---|---|---|\n");
    bool tout = true;
    for (const auto& c : clips) {
        const Mesure m = mesurer(c, essais);
        const bool ok = m.mcd <= mcdMax && m.octetsParSeconde <= octetsMax && m.snr >= snrMin && m.vitesse >= vitesseMin;
        tout = tout && ok;
        std::string manque;
        if (!(m.mcd <= mcdMax)) manque += " MCD";
        if (m.octetsParSeconde > octetsMax) manque += " bytes/s";
        if (m.snr < snrMin) manque += " SNR";
        if (m.vitesse < vitesseMin) manque += " speed";
        std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.0f | %.2f | %s%s |\n", c.nom.c_str(), c.secondes(), m.qualite,
                    m.mcd, m.snr, m.octetsParSeconde, m.vitesse, verdict(ok), manque.c_str());
    }
    std::printf("\nAll targets on every clip: %s\n\n", tout ? "met" : "NOT met");

    // One row of a rate-distortion table: every clip at one setting, one run each.
    auto ligne = [&](const char* titre, const double* qualite, const double* mcd) {
        double moyenne = 0, pire = 0, snrPire = 1e9, octets = 0, octetsPire = 0, cpu = 0;
        for (const auto& c : clips) {
            const Mesure m = mesurer(c, 1, qualite, mcd);
            moyenne += m.mcd / clips.size();
            pire = std::max(pire, m.mcd);
            snrPire = std::min(snrPire, m.snr);
            octets += m.octetsParSeconde * c.secondes() / total;
            octetsPire = std::max(octetsPire, m.octetsParSeconde);
            cpu += c.secondes() / m.vitesse;
        }
        std::printf("| %s | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f |\n", titre, moyenne, pire, snrPire, octets,
                    octetsPire, total / cpu);
    };
    std::printf("Rate-distortion over the MCD aimed at, no ceiling (all clips, one run each):\n\n"
                "| MCD aimed at | MCD mean | MCD worst | SNR worst (dB) | bytes/s mean | bytes/s worst | x real time |\n"
                "|---|---|---|---|---|---|---|\n");
    for (double m : mcds) {
        char titre[48];
        std::snprintf(titre, sizeof titre, "%g%s", m, m == defauts.mcdVise ? " (default)" : "");
        ligne(titre, nullptr, &m);
    }
    std::printf("\nRate-distortion over a fixed -q, no ceiling (all clips, one run each):\n\n"
                "| -q | MCD mean | MCD worst | SNR worst (dB) | bytes/s mean | bytes/s worst | x real time |\n"
                "|---|---|---|---|---|---|---|\n");
    for (double q : qualites) {
        char titre[48];
        std::snprintf(titre, sizeof titre, "%g%s", q, q == defaut ? " (where the search starts)" : "");
        ligne(titre, &q, nullptr);
    }
    return 0;
}
