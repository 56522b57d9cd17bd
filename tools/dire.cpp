// dire: ordinary French text to speech in one step: respelled into letter pairs,
// spoken by voxcat in a private working directory, the WAV file put at its place.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dossier.h"
#include "epeler.h"
#include "fichier.h"
#include "patron.h"

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t signalRecu = 0;

void noterSignal(int s) { signalRecu = s; }

// Interrupted, dire still removes its directory: the handler only takes note,
// and the blocking calls return EINTR (no SA_RESTART) so the work stops there.
void surveillerSignaux() {
    struct sigaction action {};
    action.sa_handler = noterSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
    // A reader of standard output that goes away is a failed write, not a death.
    std::signal(SIGPIPE, SIG_IGN);
}

bool utf8Valide(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t suite;
        if (c < 0x80) suite = 0;
        else if (c >= 0xc2 && c < 0xe0) suite = 1;
        else if (c >= 0xe0 && c < 0xf0) suite = 2;
        else if (c >= 0xf0 && c < 0xf5) suite = 3;
        else return false;
        if (s.size() - i <= suite) return false;
        for (std::size_t k = 1; k <= suite; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += suite + 1;
    }
    return true;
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

bool lireFlux(int fd, std::string& texte) {
    char bloc[1 << 14];
    for (;;) {
        const ssize_t n = read(fd, bloc, sizeof bloc);
        if (n > 0) {
            texte.append(bloc, static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR || signalRecu) {
            return false;
        }
    }
}

bool ecrireTout(int fd, const char* octets, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd, octets, n);
        if (k < 0) {
            if (errno == EINTR && !signalRecu) continue;
            return false;
        }
        octets += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

// voxcat's trace lines are dropped; any other line it prints (the name of a
// file it could not use) goes on to standard error.
void trierLignes(std::string& attente, bool fin) {
    std::size_t debut = 0, nl;
    while ((nl = attente.find('\n', debut)) != std::string::npos || (fin && debut < attente.size())) {
        const std::size_t bout = nl == std::string::npos ? attente.size() : nl + 1;
        const std::string ligne = attente.substr(debut, bout - debut);
        if (ligne.rfind("lettre debut est ", 0) != 0 && ligne.rfind("passemoi est ", 0) != 0)
            ecrireTout(STDERR_FILENO, ligne.data(), ligne.size());
        debut = bout;
    }
    attente.erase(0, debut);
}

// Runs voxcat on vocal.txt inside dossier; its exit status, or 128 + the signal
// that ended it.
int parler(const std::string& moteur, const std::string& dossier) {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        std::signal(SIGPIPE, SIG_DFL);
        if (dup2(tube[1], STDOUT_FILENO) < 0 || chdir(dossier.c_str()) != 0) _exit(127);
        execl(moteur.c_str(), "voxcat", "vocal.txt", static_cast<char*>(nullptr));
        std::fprintf(stderr, "Ce fichier ne va pas %s: %s\n", moteur.c_str(), std::strerror(errno));
        _exit(127);
    }
    close(tube[1]);
    std::string attente;
    char bloc[1 << 14];
    for (;;) {
        const ssize_t n = read(tube[0], bloc, sizeof bloc);
        if (n > 0) {
            attente.append(bloc, static_cast<std::size_t>(n));
            trierLignes(attente, false);
        } else if (n == 0 || errno != EINTR) {
            break;
        } else if (signalRecu) {
            kill(pid, SIGTERM);
            break;
        }
    }
    close(tube[0]);
    trierLignes(attente, true);
    int etat = 0;
    while (waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
}

bool copier(std::FILE* de, std::FILE* vers) {
    char bloc[1 << 16];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, de)) > 0)
        if (std::fwrite(bloc, 1, lus, vers) != lus) return false;
    return !std::ferror(de);
}

// The WAV file to standard output, or to OUT whole or not at all.
bool livrer(const fs::path& rendu, const std::string& sortie) {
    std::FILE* de = std::fopen(rendu.c_str(), "rb");
    if (!de) return false;
    const bool ok = sortie == "-" ? copier(de, stdout) && std::fflush(stdout) == 0
                                  : voxcat::remplacerFichier(sortie, [de](std::FILE* f) { return copier(de, f); });
    std::fclose(de);
    return ok;
}

int usage() {
    std::fputs("usage: dire [-v VOIX] [-o SORTIE.wav] [TEXTE]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string voix = voxcat::voixParDefaut(), sortie = "rendu1.wav", entree;
    for (int i = 1; i < argc; ++i) {
        const bool valeur = i + 1 < argc;
        if (valeur && (!std::strcmp(argv[i], "-v") || !std::strcmp(argv[i], "--voix"))) {
            voix = voxcat::trouverVoix(argv[++i]);
        } else if (valeur && !std::strcmp(argv[i], "-o")) {
            sortie = argv[++i];
        } else if (entree.empty() && (argv[i][0] != '-' || !std::strcmp(argv[i], "-"))) {
            entree = argv[i];
        } else {
            return usage();
        }
    }
    if (sortie.empty()) return usage();
    surveillerSignaux();

    std::string texte;
    const int fd = entree.empty() || entree == "-" ? STDIN_FILENO : open(entree.c_str(), O_RDONLY | O_CLOEXEC);
    const bool lu = fd >= 0 && lireFlux(fd, texte);
    const int errLecture = errno;
    if (fd > STDIN_FILENO) close(fd);
    if (!lu) {
        if (signalRecu) return 128 + signalRecu;
        std::fprintf(stderr, "Ce fichier ne va pas %s: %s\n", entree.empty() ? "-" : entree.c_str(),
                     std::strerror(errLecture));
        return EXIT_FAILURE;
    }
    if (!utf8Valide(texte)) texte = depuisLatin1(texte);

    std::string paires, erreur;
    if (!voxcat::epeler(texte, paires, erreur)) {
        std::fprintf(stderr, "dire: %s\n", erreur.c_str());
        return EXIT_FAILURE;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string modele = std::string(tmp && *tmp ? tmp : "/tmp") + "/dire.XXXXXX";
    if (!mkdtemp(modele.data())) {
        std::fprintf(stderr, "Ce fichier ne va pas %s: %s\n", modele.c_str(), std::strerror(errno));
        return EXIT_FAILURE;
    }
    const fs::path dossier = modele;
    int statut = EXIT_SUCCESS;
    if (!voxcat::poserVoix(voix, dossier.string(), true, erreur)) {
        std::fprintf(stderr, "dire: %s\n", erreur.c_str());
        statut = EXIT_FAILURE;
    } else {
        std::vector<unsigned char> octets(paires.begin(), paires.end());
        if (!voxcat::ecrireEntier((dossier / "vocal.txt").string(), octets)) {
            std::fprintf(stderr, "Ce fichier ne va pas %s\n", (dossier / "vocal.txt").c_str());
            statut = EXIT_FAILURE;
        } else if (!signalRecu) {
            statut = parler(voxcat::moteurParDefaut(), dossier.string());
            if (statut == EXIT_SUCCESS && !signalRecu && !livrer(dossier / "rendu1.wav", sortie)) {
                std::fprintf(stderr, "Ce fichier ne va pas %s: %s\n", sortie.c_str(), std::strerror(errno));
                statut = EXIT_FAILURE;
            }
        }
    }
    std::error_code ignore;
    fs::remove_all(dossier, ignore);
    if (signalRecu) {
        std::signal(signalRecu, SIG_DFL);
        raise(signalRecu);
    }
    return statut;
}
