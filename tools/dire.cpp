// SPDX-License-Identifier: GPL-3.0-or-later
// dire: ordinary French text to speech in one step: respelled into letter pairs,
// rendered in memory from the voice's units, given its intonation, speed,
// pitch and volume, sentence by sentence, each written as it is done.
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "diretexte.h"
#include "dossier.h"
#include "epeler.h"
#include "fichier.h"
#include "memoire.h"
#include "prosodie.h"
#include "rendu.h"
#include "sortie.h"
#include "utf8.h"

namespace {

struct Options {
    std::string voix;                  // a name or a directory; empty: the default voice
    std::string sortie = "rendu1.wav";  // "-": standard output
    std::string entree;                // empty or "-": standard input
    std::string format;                // -f: empty for the output's extension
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
// message when a setting's value is wrong. aide: -h or --help was asked.
bool lireOptions(int argc, char* argv[], Options& o, std::string& message, bool& aide) {
    enum { vitesse = 1000, hauteur, volume, monotone };
    static const option longues[] = {
        {"voix", required_argument, nullptr, 'v'},
        {"sortie", required_argument, nullptr, 'o'},
        {"format", required_argument, nullptr, 'f'},
        {"vitesse", required_argument, nullptr, vitesse},
        {"hauteur", required_argument, nullptr, hauteur},
        {"volume", required_argument, nullptr, volume},
        {"monotone", no_argument, nullptr, monotone},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage line says it all
    int c;
    voxcat::Reglages& r = o.reglages;
    while ((c = getopt_long(argc, argv, "v:o:f:h", longues, nullptr)) != -1) {
        switch (c) {
            case 'v': o.voix = optarg; break;
            case 'o': o.sortie = optarg; break;
            case 'f': o.format = optarg; break;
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
            case 'h': aide = true; return true;
            default: return false;
        }
    }
    if (optind < argc) o.entree = argv[optind++];
    return optind == argc && !o.sortie.empty();
}

const char* const ligneUsage =
    "usage: dire [-v VOIX] [-o SORTIE.wav] [-f FORMAT] [--vitesse 0.5-4] [--hauteur 0.5-2] [--volume 0-2]"
    " [--monotone] [TEXTE]\n";

int usage() {
    std::fputs(ligneUsage, stderr);
    return 2;
}

// -h, --help: the usage line and every option, on standard output.
int aide() {
    std::fputs(ligneUsage, stdout);
    const std::string options =
        "Dit le texte français de TEXTE (ou de l'entrée standard) et en écrit le son.\n"
        "\n"
        "  -v, --voix VOIX      la voix : son nom (les vôtres, puis les installées) ou son dossier\n"
        "                       (par défaut $VOXCAT_VOIX, sinon la voix par défaut)\n"
        "  --voix               seule : les voix par leur nom, où elles sont, et pourquoi l'une\n"
        "                       ne peut pas parler\n"
        "  -o SORTIE            où écrire le son, - pour la sortie standard (par défaut rendu1.wav)\n"
        "  -f, --format FORMAT  le format, quel que soit le nom de SORTIE (" + voxcat::formatsConnus() + ")\n"
        "  --vitesse F          de 0.5 à 4 (1 par défaut) : 2 dit en deux fois moins de temps\n"
        "  --hauteur F          de 0.5 à 2 (1 par défaut) : un facteur sur la hauteur de la voix\n"
        "  --volume F           de 0 à 2 (1 par défaut) : un facteur sur l'amplitude\n"
        "  --monotone           sans intonation : la hauteur propre de la voix\n"
        "  -h, --help           cette aide\n"
        "\n"
        "Statut : 0 quand le son est écrit, 1 quand il ne l'est pas (texte sans rien à dire,\n"
        "unité ou fichier illisible), 2 pour une ligne de commande fausse.\n";
    std::fputs(options.c_str(), stdout);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier("(sortie standard)", std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

// The format -f names, else the output's extension; false with the message.
bool choisirFormat(const Options& o, voxcat::FormatSon& format, std::string& message) {
    if (o.format.empty() ? voxcat::formatDeSortie(o.sortie, format) : voxcat::formatDuNom(o.format, format))
        return true;
    message = o.format.empty() ? "dire: " + o.sortie + " : extension inconnue" : "dire: format inconnu « " + o.format + " »";
    message += " (formats connus : " + voxcat::formatsConnus() + ")\n";
    return false;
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

// Share done and time left on standard error, when it is a terminal, from
// the first piece on, then at most twice a second; effacer takes the line away.
class Progression {
public:
    Progression() : terminal_(isatty(STDERR_FILENO)), debut_(maintenant()) {}
    void montrer(double fait) {
        if (!terminal_ || fait <= 0) return;
        const double t = maintenant();
        if (montre_ && t - dernier_ < 0.5) return;
        dernier_ = t;
        const long reste = std::lround((t - debut_) * (1 - fait) / fait);
        std::fprintf(stderr, "\rdire : %3d %%, encore %ld min %02ld s ", static_cast<int>(fait * 100), reste / 60,
                     reste % 60);
        montre_ = true;
    }
    void effacer() {
        if (montre_) std::fputs("\r                                   \r", stderr);
        montre_ = false;
    }

private:
    static double maintenant() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    }
    bool terminal_, montre_ = false;
    double debut_, dernier_ = 0;
};

// The text respelled, rendered from the voice and given its prosody piece by
// piece, each piece written to sortie as it is done; false with the message.
bool parler(const std::string& texte, const voxcat::VoixEnMemoire& voix, const voxcat::Reglages& reglages,
            voxcat::SortieSon& sortie, std::string& message) {
    Progression progression;
    voxcat::Faute faute;
    std::string erreur;
    bool ecrit = true;
    const bool dit = voxcat::direEnPieces(
        voix, voxcat::estUtf8(texte) ? texte : depuisLatin1(texte), reglages,
        [&](const std::vector<std::int16_t>& son, double fait) {
            ecrit = sortie.ecrire(son.data(), son.size(), message);
            progression.montrer(fait);
            return ecrit;
        },
        erreur, &faute);
    progression.effacer();
    if (!dit) message = faute.genre != voxcat::Faute::aucune ? voxcat::messageFaute(faute) : "dire: " + erreur + "\n";
    return dit && ecrit;
}

// The voices by name, where they lie, and those that cannot speak.
int montrerVoix() {
    const std::string liste = voxcat::presenterVoix(voxcat::listerVoix());
    if (std::fwrite(liste.data(), 1, liste.size(), stdout) != liste.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier("-", std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

// The voice to speak with, or false with why none can.
bool choisirVoix(const std::string& demandee, std::string& dossier, std::string& message) {
    const voxcat::VoixTrouvee v = demandee.empty() ? voxcat::chercherVoixParDefaut() : voxcat::chercherVoix(demandee);
    if (v.lieu == voxcat::LieuVoix::inconnue) {
        message = "dire: " + v.nom + " n'est ni un dossier ni le nom d'une voix (dire --voix les montre)\n";
        return false;
    }
    if (!v.defaut.empty()) {
        message = "dire: la voix " + v.nom + " est inutilisable : " + v.defaut + ", dans " + v.dossier + "\n";
        return false;
    }
    dossier = v.dossier;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Alone, the voice option asks for the list.
    if (argc == 2 && !std::strcmp(argv[1], "--voix")) return montrerVoix();
    Options o;
    std::string message;
    voxcat::FormatSon format;
    bool demandeAide = false;
    if (!lireOptions(argc, argv, o, message, demandeAide)) {
        if (message.empty()) return usage();
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    if (demandeAide) return aide();
    if (!choisirFormat(o, format, message)) {
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    // A reader of standard output that goes away is a failed write, not a
    // death in the middle of a file; dire then ends as that signal would.
    std::signal(SIGPIPE, SIG_IGN);
    voxcat::surveillerSignaux();
    voxcat::garderLesTampons();
    // libespeak-ng starts a thread of its own. Started while the signals that
    // end dire are blocked, it keeps them blocked, so that they reach this
    // thread alone, which removes what it was writing before it ends.
    {
        sigset_t fin, avant;
        sigemptyset(&fin);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) sigaddset(&fin, s);
        pthread_sigmask(SIG_BLOCK, &fin, &avant);
        std::string paires, erreur;
        voxcat::epeler("", paires, erreur);  // a failure to start is reported when the text is said
        pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    }

    std::string texte;
    const std::string nomEntree = o.entree.empty() ? "-" : o.entree;
    struct stat entree;
    const bool entreeConnue = nomEntree == "-" ? fstat(STDIN_FILENO, &entree) == 0 : stat(nomEntree.c_str(), &entree) == 0;
    if (!lireTexte(o.entree, texte)) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(nomEntree, std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    std::string dossierVoix;
    if (!choisirVoix(o.voix, dossierVoix, message)) {
        std::fputs(message.c_str(), stderr);
        return EXIT_FAILURE;
    }
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    // A sentence calls for a few units of the 677: each read when first needed.
    if (!voix.charger(dossierVoix, faute, true)) {
        std::fputs(((faute.genre == voxcat::Faute::voix ? "dire: " : "") + voxcat::messageFaute(faute)).c_str(), stderr);
        return EXIT_FAILURE;
    }
    voxcat::SortieSon sortie;
    bool ok = sortie.ouvrir(o.sortie, format, entreeConnue && S_ISREG(entree.st_mode) ? &entree : nullptr, message);
    ok = ok && parler(texte, voix, o.reglages, sortie, message) && sortie.finir(message);
    if (ok) return EXIT_SUCCESS;
    if (sortie.auditeurParti()) {
        sortie.abandonner();
        std::signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
    }
    if (!message.empty() && message.back() != '\n') message += '\n';
    std::fputs(message.c_str(), stderr);
    return EXIT_FAILURE;
}
