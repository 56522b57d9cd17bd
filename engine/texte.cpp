// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#include "texte.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace voxcat {

namespace {

const char* const nomTampon = "tampon.dp";

bool estLettre(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "lettre debut est %d\n" for every byte value, formatted once.
struct LignesTrace {
    std::string ligne[256];
    LignesTrace() {
        for (int c = 0; c < 256; ++c) ligne[c] = "lettre debut est " + std::to_string(c) + "\n";
    }
};

bool ecrireTout(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace

bool creerTampon(Faute& faute) {
    std::FILE* f = std::fopen(nomTampon, "wb");
    if (!f) return echouer(faute, Faute::fichier, nomTampon);
    const unsigned char preambule[2] = {0x80, 0x02};  // rest level, two samples
    const bool ecrit = std::fwrite(preambule, 1, 2, f) == 2;
    if (std::fclose(f) != 0 || !ecrit) return echouer(faute, Faute::fichier, nomTampon);
    return true;
}

bool ajouterUnite(const char* nom, Faute& faute) {
    // Plain descriptors: a stream would add a stat and a seek to each of the
    // thousands of units a text calls for, and the copy is one block anyway.
    const int unite = open(nom, O_RDONLY | O_CLOEXEC);
    if (unite < 0) return echouer(faute, Faute::fichier, nom);
    const int tampon = open(nomTampon, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (tampon < 0) {
        close(unite);
        return echouer(faute, Faute::fichier, nomTampon);
    }
    static unsigned char bloc[1 << 16];
    bool lu = true, ecrit = true;
    for (;;) {
        const ssize_t n = read(unite, bloc, sizeof bloc);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lu = n == 0;
            break;
        }
        if (!ecrireTout(tampon, bloc, static_cast<std::size_t>(n))) {
            ecrit = false;
            break;
        }
    }
    const bool ferme = close(tampon) == 0;
    close(unite);
    if (!lu) return echouer(faute, Faute::fichier, nom);
    if (!ecrit || !ferme) return echouer(faute, Faute::fichier, nomTampon);
    return true;
}

bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute) {
    static const LignesTrace lignes;
    std::FILE* texte = std::fopen(chemin, "r");
    if (!texte) return echouer(faute, Faute::texte, chemin);
    int compte = 0;   // letters held for the pair being formed: 0 or 1
    int tenue = 0;    // the held letter
    char nom[8];
    unsigned char bloc[1 << 14];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, texte)) > 0) {
        for (std::size_t i = 0; i < lus; ++i) {
            const int c = bloc[i];
            if (c == '\n') continue;
            std::fputs(lignes.ligne[c].c_str(), trace);
            if (estLettre(c)) {
                if (++compte == 1) {
                    tenue = c;
                    continue;
                }
                compte = 0;
                std::snprintf(nom, sizeof nom, "%c%c.dp", tenue, c);
            } else if (c == ' ') {
                compte = 0;  // an odd letter left over is dropped
                std::snprintf(nom, sizeof nom, "%c.dp", c);
            } else {
                continue;  // anything else leaves a held letter held
            }
            std::fprintf(trace, "passemoi est %s\n", nom);
            if (!ajouterUnite(nom, faute)) {
                std::fclose(texte);
                return false;
            }
        }
    }
    const bool lu = !std::ferror(texte);
    std::fclose(texte);
    if (!lu) return echouer(faute, Faute::texte, chemin);
    return true;
}

}  // namespace voxcat
