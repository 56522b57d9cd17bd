// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#include "texte.h"

#include <string>

namespace voxcat {

namespace {

const char* const nomTampon = "tampon.dp";

bool estLettre(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool echouer(Faute& faute, Faute::Genre genre, const char* nom) {
    faute.genre = genre;
    faute.nom = nom;
    return false;
}

// "lettre debut est %d\n" for every byte value, formatted once.
struct LignesTrace {
    std::string ligne[256];
    LignesTrace() {
        for (int c = 0; c < 256; ++c) ligne[c] = "lettre debut est " + std::to_string(c) + "\n";
    }
};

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
    std::FILE* unite = std::fopen(nom, "rb");
    if (!unite) return echouer(faute, Faute::fichier, nom);
    std::FILE* tampon = std::fopen(nomTampon, "ab");
    if (!tampon) {
        std::fclose(unite);
        return echouer(faute, Faute::fichier, nomTampon);
    }
    unsigned char bloc[1 << 14];
    std::size_t lus;
    bool ecrit = true;
    while (ecrit && (lus = std::fread(bloc, 1, sizeof bloc, unite)) > 0)
        ecrit = std::fwrite(bloc, 1, lus, tampon) == lus;
    const bool lu = !std::ferror(unite);
    const bool ferme = std::fclose(tampon) == 0;
    std::fclose(unite);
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
