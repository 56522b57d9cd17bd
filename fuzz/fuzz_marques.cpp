// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the reader of a voice's "marques.txt" against a plain reading of its
// lines, and checks that the marks it accepts, written again, read the same.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fichier.h"
#include "marques.h"
#include "temp_fuzz.h"

namespace {

// Indices 0 to 675 are the letter pairs counted in base 26, and 676 is the space unit.
constexpr int nbUnites = 26 * 26 + 1;

// What a file says, read the obvious way.
struct Attendu {
    bool accepte = true;
    int ligneFautive = 0;
    int bande = 0;
    double gain = 0;
    bool avecFond = false;
    std::uint32_t fond[3] = {};
    // Kept apart from marques because a line holding only a unit's name is accepted: the unit is
    // then known with an empty list.
    bool connue[nbUnites] = {};
    std::vector<std::uint32_t> marques[nbUnites];
};

// A carriage return separates words too, so CRLF line ends read like plain ones. No word in the
// result is empty.
std::vector<std::string> mots(const std::string& ligne) {
    std::vector<std::string> v;
    std::string mot;
    for (char c : ligne) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!mot.empty()) v.push_back(mot);
            mot.clear();
        } else {
            mot += c;
        }
    }
    if (!mot.empty()) v.push_back(mot);
    return v;
}

// The bound is tested after each digit, so v cannot overflow however long the word is. Leading
// zeros pass; an empty word or a sign is refused.
bool nombre(const std::string& mot, std::uint64_t maximum, std::uint64_t& v) {
    v = 0;
    for (char c : mot) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > maximum) return false;
    }
    return !mot.empty();
}

// Gives the unit's index, or -1 for no unit. Case is folded and one ".dp" dropped: "ab" gives 0 *
// 26 + 1 = 1, "Zz.dp" gives 25 * 26 + 25 = 675.
int unite(std::string nom) {
    if (nom.size() > 3 && nom.substr(nom.size() - 3) == ".dp") nom.resize(nom.size() - 3);
    if (nom == "espace") return 26 * 26;
    if (nom.size() != 2) return -1;
    int i = 0;
    for (char c : nom) {
        const char m = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (m < 'a' || m > 'z') return -1;
        i = i * 26 + (m - 'a');
    }
    return i;
}

Attendu lire(const std::string& texte) {
    Attendu a;
    bool gainLu = false;
    std::size_t debut = 0;
    for (int numero = 1; debut < texte.size(); ++numero) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        const std::string ligne = texte.substr(debut, fin - debut);
        debut = fin + 1;
        auto refuser = [&] {
            a.accepte = false;
            a.ligneFautive = numero;
            return a;
        };
        if (ligne.size() > voxcat::maxOctetsLigneMarques) return refuser();
        const std::vector<std::string> m = mots(ligne);
        if (m.empty() || m[0][0] == '#') continue;
        if (m[0] == "bande") {
            std::uint64_t v;
            if (a.bande || m.size() != 2 || !nombre(m[1], 999999, v) || v < voxcat::bandeMinimale) return refuser();
            a.bande = static_cast<int>(v);
        } else if (m[0] == "gain") {
            if (gainLu || m.size() != 2) return refuser();
            char* reste = nullptr;
            errno = 0;
            const double g = std::strtod(m[1].c_str(), &reste);
            if (reste != m[1].c_str() + m[1].size() || errno || !(g >= -40 && g <= 40)) return refuser();
            // A decimal written plainly: strtod also skips leading blanks and reads hexadecimal.
            const unsigned char premier = static_cast<unsigned char>(m[1][0]);
            if (std::isspace(premier) || m[1].find_first_of("xX") != std::string::npos) return refuser();
            a.gain = g;
            gainLu = true;
        } else if (m[0] == "fond") {
            std::uint64_t v[3];
            if (a.avecFond || m.size() != 4) return refuser();
            for (int k = 0; k < 3; ++k)
                if (!nombre(m[k + 1], 0xFFFFFFFFu, v[k])) return refuser();
            if (v[1] >= v[2]) return refuser();
            for (int k = 0; k < 3; ++k) a.fond[k] = static_cast<std::uint32_t>(v[k]);
            a.avecFond = true;
        } else {
            const int i = unite(m[0]);
            if (i < 0 || a.connue[i]) return refuser();
            for (std::size_t k = 1; k < m.size(); ++k) {
                std::uint64_t v;
                if (!nombre(m[k], 0xFFFFFFFFu, v) || (k > 1 && v <= a.marques[i].back())) return refuser();
                a.marques[i].push_back(static_cast<std::uint32_t>(v));
            }
            a.connue[i] = true;
        }
    }
    return a;
}

// The letters the reader is asked with for unit i: either case, the space alone.
void lettres(int i, char& x, char& y) {
    if (i == 26 * 26) {
        x = ' ';
        y = 0;
        return;
    }
    x = static_cast<char>('a' + i / 26);
    // Odd indices ask with a capital second letter: 1 gives "aB", 28 gives "bc". The lookup is
    // thus tried with mixed case whatever spelling the file used.
    y = static_cast<char>((i % 2 ? 'A' : 'a') + i % 26);
}

void comparer(const voxcat::MarquesVoix& lues, const Attendu& a) {
    verifier(lues.bande() == a.bande, "the band read is the file's");
    verifier(lues.gain() == a.gain, "the gain read is the file's");
    std::uint32_t fond[3];
    verifier(lues.fond(fond[0], fond[1], fond[2]) == a.avecFond, "the room tone's place read when the file has its line");
    if (a.avecFond)
        verifier(fond[0] == a.fond[0] && fond[1] == a.fond[1] && fond[2] == a.fond[2], "the room tone's place is the line's");
    bool vide = true;
    for (int i = 0; i < nbUnites; ++i) {
        char x, y;
        lettres(i, x, y);
        const std::vector<std::uint32_t>* m = lues.unite(x, y);
        verifier((m != nullptr) == a.connue[i], "a unit has marks when the file has its line");
        if (m) verifier(*m == a.marques[i], "a unit's marks are its line's numbers");
        vide = vide && !a.connue[i];
    }
    verifier(lues.vide() == vide, "no marks only when no unit has a line");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-marques");
    // Made once here, since mkdir fails on a directory that already exists; each input then only
    // rewrites the file inside it.
    verifier(mkdir("voix", 0755) == 0, "cannot make the voice directory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    ecrireFichier("voix/marques.txt", data, taille);
    const Attendu a = lire(texte);
    voxcat::MarquesVoix lues;
    std::string erreur;
    const bool accepte = lues.charger("voix", erreur);
    verifier(accepte == a.accepte, "accepted exactly as the plain reading accepts");
    if (!accepte) {
        const std::string tete = "voix/marques.txt ligne " + std::to_string(a.ligneFautive) + ": ";
        verifier(erreur.compare(0, tete.size(), tete) == 0 && erreur.size() > tete.size(),
                 "a refusal names the file, the first bad line and why");
        return 0;
    }
    verifier(erreur.empty(), "no message when accepted");
    comparer(lues, a);

    // Written again, it reads the same.
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> unites;
    for (int i = 0; i < nbUnites; ++i) {
        if (!a.connue[i]) continue;
        char x, y;
        lettres(i, x, y);
        unites.emplace_back(y ? std::string{x, y} : std::string("espace"), a.marques[i]);
    }
    const std::string encore = voxcat::ecrireMarques(unites, a.bande, a.gain, a.avecFond ? a.fond : nullptr);
    ecrireFichier("voix/marques.txt", encore.data(), encore.size());
    voxcat::MarquesVoix relues;
    verifier(relues.charger("voix", erreur), "the marks written read again");
    comparer(relues, a);
    return 0;
}
