// SPDX-License-Identifier: GPL-3.0-or-later
// wav-a-dp: encodes a recording into a unit file and says how close the unit sounds to it.
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "encodeur.h"
#include "faute.h"
#include "fichier.h"
#include "mcd.h"
#include "patron.h"

namespace {

constexpr double crete = 32000;       // peak after normalizing, inside what level codes reach
constexpr double seuilSilence = 0.01; // trimming cuts what stays below 1 % of the peak

// On a terminal, the share done and the time left, on one line that the
// end clears; nothing when standard error goes elsewhere.
void montrerAvancement(voxcat::ReglagesEncodeur& reglages) {
    // The callback then stays unset, which main checks before it clears the line.
    if (!isatty(STDERR_FILENO)) return;
    const auto debut = std::chrono::steady_clock::now();
    // The start time is captured by value because the callback runs after this function has
    // returned.
    reglages.avancement = [debut](double fait) {
        const double ecoule = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        // At 0 there is no rate to extrapolate from, and the division below would be by zero.
        if (fait <= 0) {
            std::fprintf(stderr, "\rencodage: 0 %%");
        } else {
            // Time spent, scaled by the share left over the share done: 30 s at 0.25 gives 30 *
            // 0.75 / 0.25 = 90, shown as 1 min 30 s.
            const long reste = std::lround(ecoule * (1 - fait) / fait);
            std::fprintf(stderr, "\rencodage: %d %%, encore %ld min %02ld s ", static_cast<int>(fait * 100),
                         reste / 60, reste % 60);
        }
        std::fflush(stderr);
    };
}

// A unit is a pair's sound, a fraction of a second: a minute is far past any,
// and its decoding and coding take tens of megabytes, not gigabytes.
constexpr double maxSecondes = 60;

// The recording's length from its header, before anything is decoded: a
// regular file (a FIFO would be read to its end to learn it), within maxSecondes.
bool longueurPermise(const char* nom, std::string& raison) {
    const int fd = open(nom, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        raison = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        raison = "pas un fichier ordinaire";
        close(fd);
        return false;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (!f) return true;  // what libsndfile cannot read is refused by the reading, with its reason
    sf_close(f);
    const double secondes = info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : 0;
    if (secondes <= maxSecondes) return true;
    char texte[160];
    std::snprintf(texte, sizeof texte, "%.0f s d'enregistrement, une unité en prend au plus %.0f", secondes,
                  maxSecondes);
    raison = texte;
    return false;
}

// On standard error for a wrong command line (status 2), on standard output for --help.
int usage(std::FILE* f = stderr) {
    std::fprintf(f,
                 "usage: wav-a-dp [-m MCD | -q QUALITE] [-d OCTETS_PAR_S] [--rogner] [--sans-normaliser] ENTREE SORTIE.dp\n"
                 "  -m MCD             le moins d'octets qui reste a cette distance de l'enregistrement\n"
                 "                     (defaut 10; 0: la qualite -q, 6 sans -q)\n"
                 "  -q QUALITE         cette qualite, quoi qu'elle coute: plus haut, plus de paires,\n"
                 "                     moins d'erreur\n"
                 "  -d OCTETS_PAR_S    plafond: la qualite baisse ou il le faut pour le tenir\n"
                 "                     (defaut 20000 sans -q, aucun avec -q; 0: aucun)\n"
                 "  --rogner           retire le silence au debut et a la fin\n"
                 "  --sans-normaliser  garde le niveau de l'enregistrement\n");
    return f == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return usage(stdout);
    voxcat::ReglagesEncodeur reglages;
    bool rogner = false, normaliser = true;
    // The default aims at an MCD under the default ceiling; a quality asked
    // for is kept whatever it costs, unless a ceiling is asked for too.
    bool qualiteDonnee = false, mcdDonnee = false;
    double debit = -1;
    std::vector<const char*> fichiers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-q") == 0 && i + 1 < argc) {
            char* fin;
            reglages.qualite = std::strtod(argv[++i], &fin);
            if (*fin != '\0' || reglages.qualite < -20 || reglages.qualite > 40) return usage();
            qualiteDonnee = true;
        } else if (std::strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            char* fin;
            reglages.mcdVise = std::strtod(argv[++i], &fin);
            if (*fin != '\0' || !(reglages.mcdVise >= 0) || reglages.mcdVise > 100) return usage();
            mcdDonnee = true;
        } else if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc) {
            char* fin;
            debit = std::strtod(argv[++i], &fin);
            if (*fin != '\0' || !(debit >= 0) || debit > 1e6) return usage();
        } else if (std::strcmp(argv[i], "--rogner") == 0) {
            rogner = true;
        } else if (std::strcmp(argv[i], "--sans-normaliser") == 0) {
            normaliser = false;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return usage();
        } else {
            fichiers.push_back(argv[i]);
        }
    }
    if (fichiers.size() != 2 || (qualiteDonnee && mcdDonnee && reglages.mcdVise > 0)) return usage();
    if (qualiteDonnee) reglages.mcdVise = 0;
    if (debit >= 0) reglages.debitMax = debit;
    else if (qualiteDonnee) reglages.debitMax = 0;
    const char* entree = fichiers[0];
    const char* sortie = fichiers[1];

    std::vector<float> son;
    std::string erreur;
    if (!longueurPermise(entree, erreur) || !voxcat::lireEnregistrement(entree, son, erreur)) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(entree, erreur).c_str());
        return EXIT_FAILURE;
    }
    if (rogner) voxcat::rognerSilence(son, seuilSilence);
    if (son.empty()) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(entree, "enregistrement vide").c_str());
        return EXIT_FAILURE;
    }
    if (normaliser) voxcat::normaliser(son, crete);

    montrerAvancement(reglages);
    const voxcat::Unite unite = voxcat::encoderUnite(son, reglages);
    if (reglages.avancement) std::fprintf(stderr, "\r\033[K");
    if (unite.octets.size() > voxcat::maxOctetsUnite) {
        const std::string raison = std::to_string(unite.octets.size()) + " octets, aucun lecteur ne prend une unité de plus de " +
                                   std::to_string(voxcat::maxOctetsUnite);
        return voxcat::signaler(voxcat::Faute{voxcat::Faute::fichier, sortie, raison});
    }
    voxcat::Faute faute;
    if (!voxcat::ecrireEntier(sortie, unite.octets, faute, entree)) return voxcat::signaler(faute);
    const double secondes = static_cast<double>(son.size()) / voxcat::frequenceUnites;
    // MCD against the recording as encoded: after trimming and normalizing.
    double mcd = unite.mcd;
    if (std::isnan(mcd)) {
        const std::vector<float> entendu(unite.entendu.begin(), unite.entendu.end());
        mcd = voxcat::distanceMel(son, voxcat::frequenceUnites, entendu, voxcat::frequenceUnites).mcd;
    }
    std::printf("%s: %.3f s, %zu octets, %.0f octets/s, SNR %.2f dB, MCD %.2f", sortie, secondes,
                unite.octets.size(), unite.octets.size() / secondes, unite.snr, mcd);
    const bool plafond = reglages.debitMax > 0;
    if (plafond && unite.octets.size() > reglages.debitMax * secondes)
        std::printf(", plafond de %.0f octets/s non tenu", reglages.debitMax);
    else if (reglages.mcdVise > 0 && !std::isnan(unite.mcd) && unite.mcd > reglages.mcdVise && plafond)
        std::printf(", qualite %.1f pour tenir %.0f octets/s", unite.qualite, reglages.debitMax);
    else if (reglages.mcdVise > 0 && !std::isnan(unite.mcd))
        std::printf(", qualite %.1f pour MCD %g", unite.qualite, reglages.mcdVise);
    else if (unite.qualite < reglages.qualite)
        std::printf(", qualite %.1f pour tenir %.0f octets/s", unite.qualite, reglages.debitMax);
    std::printf("\n");
    return EXIT_SUCCESS;
}
