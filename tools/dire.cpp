// SPDX-License-Identifier: GPL-3.0-or-later
// dire: ordinary French text to speech in one step: respelled into letter pairs,
// rendered in memory from the voice's units, given its intonation, speed,
// pitch and volume, written as a WAV file.
#include <getopt.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diretexte.h"
#include "dossier.h"
#include "epeler.h"
#include "fichier.h"
#include "memoire.h"
#include "prosodie.h"
#include "rendu.h"
#include "utf8.h"

namespace {

struct Options {
    std::string voix;                  // a name or a directory; empty: the default voice
    std::string sortie = "rendu1.wav";  // "-": standard output
    std::string entree;                // empty or "-": standard input
    voxcat::Reglages reglages;
};

// A setting's value: a finite number within [bas, haut], or a message naming
// the option and its range.
bool lireReglage(const char* option, const char* texte, double bas, double haut, double& valeur,
                 std::string& message) {
    // A decimal comma, as French writes numbers, reads as a point.
    std::string nombre = texte;
    for (char& c : nombre)
        if (c == ',') c = '.';
    char* fin = nullptr;
    errno = 0;
    const double v = std::strtod(nombre.c_str(), &fin);
    if (*texte && !*fin && errno == 0 && std::isfinite(v) && v >= bas && v <= haut) {
        valeur = v;
        return true;
    }
    char plage[64];
    std::snprintf(plage, sizeof plage, "de %g à %g", bas, haut);
    message = std::string("dire: ") + option + " veut un nombre " + plage + ", pas « " + texte + " »\n";
    return false;
}

// One parser for every option; false on anything it does not know, with a
// message when a setting's value is wrong.
bool lireOptions(int argc, char* argv[], Options& o, std::string& message) {
    enum { vitesse = 1000, hauteur, volume, monotone };
    static const option longues[] = {
        {"voix", required_argument, nullptr, 'v'},
        {"sortie", required_argument, nullptr, 'o'},
        {"vitesse", required_argument, nullptr, vitesse},
        {"hauteur", required_argument, nullptr, hauteur},
        {"volume", required_argument, nullptr, volume},
        {"monotone", no_argument, nullptr, monotone},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage line says it all
    int c;
    voxcat::Reglages& r = o.reglages;
    while ((c = getopt_long(argc, argv, "v:o:", longues, nullptr)) != -1) {
        switch (c) {
            case 'v': o.voix = optarg; break;
            case 'o': o.sortie = optarg; break;
            case vitesse:
                if (!lireReglage("--vitesse", optarg, voxcat::vitesseMin, voxcat::vitesseMax, r.vitesse, message))
                    return false;
                break;
            case hauteur:
                if (!lireReglage("--hauteur", optarg, voxcat::hauteurMin, voxcat::hauteurMax, r.hauteur, message))
                    return false;
                break;
            case volume:
                if (!lireReglage("--volume", optarg, voxcat::volumeMin, voxcat::volumeMax, r.volume, message))
                    return false;
                break;
            case monotone: r.monotone = true; break;
            default: return false;
        }
    }
    if (optind < argc) o.entree = argv[optind++];
    return optind == argc && !o.sortie.empty();
}

int usage() {
    std::fputs("usage: dire [-v VOIX] [-o SORTIE.wav] [--vitesse 0.5-4] [--hauteur 0.5-2] [--volume 0-1]"
               " [--monotone] [TEXTE]\n",
               stderr);
    return 2;
}

bool lireTexte(const std::string& entree, std::string& texte) {
    return entree.empty() || entree == "-" ? voxcat::lireTout(stdin, texte) : voxcat::lireEntier(entree, texte);
}

// French text that is not UTF-8 is Latin-1 (speech-dispatcher recodes to it
// for a language it does not know): each byte is its own code point.
std::string depuisLatin1(const std::string& s) {
    std::string u;
    for (unsigned char c : s) {
        if (c < 0x80) {
            u += static_cast<char>(c);
        } else {
            u += static_cast<char>(0xc0 | (c >> 6));
            u += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return u;
}

// The text respelled, rendered from the voice and given its prosody; false with the message.
bool parler(const std::string& texte, const std::string& dossierVoix, const voxcat::Reglages& reglages,
            std::vector<std::int16_t>& son, std::string& message) {
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    if (!voix.charger(dossierVoix, faute, true)) {  // a sentence calls for a few units of the 677
        message = (faute.genre == voxcat::Faute::voix ? "dire: " : "") + voxcat::messageFaute(faute);
        return false;
    }
    std::string erreur;
    if (voxcat::direTexte(voix, voxcat::estUtf8(texte) ? texte : depuisLatin1(texte), reglages, son, erreur, &faute))
        return true;
    message = faute.genre != voxcat::Faute::aucune ? voxcat::messageFaute(faute) : "dire: " + erreur + "\n";
    return false;
}

// The WAV file to standard output, or to OUT whole or not at all. While OUT
// is written beside its place, the signals that end dire wait, so that
// nothing is left half made.
bool livrer(const std::vector<std::int16_t>& son, const std::string& sortie, std::string& message) {
    voxcat::Faute faute;
    bool ok;
    if (sortie == "-") {
        ok = voxcat::ecrireSon(stdout, "-", son, faute);
    } else {
        sigset_t fin, avant;
        sigemptyset(&fin);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fin, s);
        pthread_sigmask(SIG_BLOCK, &fin, &avant);
        ok = voxcat::remplacerFichier(sortie, [&](std::FILE* f) { return voxcat::ecrireSon(f, sortie.c_str(), son, faute); });
        const int erreur = errno;
        pthread_sigmask(SIG_SETMASK, &avant, nullptr);
        errno = erreur;
    }
    if (!ok) {
        message = faute.genre == voxcat::Faute::tropLong ? voxcat::messageFaute(faute)
                                                        : voxcat::messageFichier(sortie, std::strerror(errno)) + "\n";
    }
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    Options o;
    std::string message;
    if (!lireOptions(argc, argv, o, message)) {
        if (message.empty()) return usage();
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    // A reader of standard output that goes away is a failed write, not a death.
    std::signal(SIGPIPE, SIG_IGN);
    voxcat::garderLesTampons();
    // libespeak-ng starts a thread of its own. Started while the signals that
    // end dire are blocked, it keeps them blocked, so that they reach this
    // thread alone, which holds them while OUT is written.
    {
        sigset_t fin, avant;
        sigemptyset(&fin);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fin, s);
        pthread_sigmask(SIG_BLOCK, &fin, &avant);
        std::string paires, erreur;
        voxcat::epeler("", paires, erreur);  // a failure to start is reported when the text is said
        pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    }

    std::string texte;
    if (!lireTexte(o.entree, texte)) {
        const std::string nom = o.entree.empty() ? "-" : o.entree;
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(nom, std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    std::vector<std::int16_t> son;
    const std::string voix = o.voix.empty() ? voxcat::voixParDefaut() : voxcat::trouverVoix(o.voix);
    if (!parler(texte, voix, o.reglages, son, message) || !livrer(son, o.sortie, message)) {
        std::fputs(message.c_str(), stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
