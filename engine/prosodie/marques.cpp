// SPDX-License-Identifier: GPL-3.0-or-later
// Reads and writes a voice's "marques.txt".
#include "marques.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fichier.h"
#include "nombre.h"

namespace voxcat {

namespace {

// The unit's index from its name, with or without ".dp": "ab" (either case)
// or "espace"; -1 otherwise.
int indexDuNom(std::string nom) {
    if (nom.size() > 3 && nom.compare(nom.size() - 3, 3, ".dp") == 0) nom.resize(nom.size() - 3);
    if (nom == "espace") return 26 * 26;
    if (nom.size() != 2) return -1;
    const int a = std::tolower(static_cast<unsigned char>(nom[0])) - 'a';
    const int b = std::tolower(static_cast<unsigned char>(nom[1])) - 'a';
    if (a < 0 || a >= 26 || b < 0 || b >= 26) return -1;
    return a * 26 + b;
}

// A word of decimal digits only, at most 32 bits. (A word may hold a NUL
// byte, where strtoul stops: the whole word must be read.)
bool entier(const std::string& mot, std::uint32_t& v) {
    char* fin = nullptr;
    errno = 0;
    const unsigned long x = std::strtoul(mot.c_str(), &fin, 10);
    if (!std::isdigit(static_cast<unsigned char>(mot[0])) || fin != mot.c_str() + mot.size() || errno ||
        x > 0xFFFFFFFFul)
        return false;
    v = static_cast<std::uint32_t>(x);
    return true;
}

// A word that is a decimal number of decibels within ±40, point as the decimal sign.
bool decibels(const std::string& mot, double& v) {
    double x = 0;
    if (!lireDecimal(mot, x) || !(x >= -40 && x <= 40)) return false;
    v = x;
    return true;
}

}  // namespace

bool MarquesVoix::charger(const std::string& dossier, std::string& erreur) {
    const std::string chemin = dossier + "/marques.txt";
    std::string contenu, raison;
    if (!lireFichierVoix(chemin, maxOctetsMarques, contenu, raison)) {
        if (errno == ENOENT) return true;
        erreur = chemin + ": " + raison;
        return false;
    }
    // The first line of each unit, to name it when a second one comes.
    int premiere[nbUnites] = {};
    // Read word by word without a string stream per line: dire loads these
    // marks at every start, and the streams took longer than the voice itself.
    std::string_view ligne;
    std::size_t debutLigne = 0;
    for (int numero = 1; debutLigne < contenu.size(); ++numero) {
        std::size_t finLigne = contenu.find('\n', debutLigne);
        if (finLigne == std::string::npos) finLigne = contenu.size();
        auto refuser = [&](const std::string& pourquoi) {
            erreur = chemin + " ligne " + std::to_string(numero) + ": " + pourquoi;
            return false;
        };
        if (finLigne - debutLigne > maxOctetsLigneMarques)
            return refuser("plus de " + std::to_string(maxOctetsLigneMarques) + " octets");
        ligne = std::string_view(contenu).substr(debutLigne, finLigne - debutLigne);
        debutLigne = finLigne + 1;
        // Up to the line's end, not to a NUL byte, which would hide the rest of the line.
        const char* p = ligne.data();
        const char* const finMots = p + ligne.size();
        auto mot = [&p, finMots](std::string& sortie) {
            while (p < finMots && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
            const char* debut = p;
            while (p < finMots && *p != ' ' && *p != '\t' && *p != '\r') ++p;
            sortie.assign(debut, p);
            return p != debut;
        };
        std::string nom;
        if (!mot(nom) || nom[0] == '#') continue;
        // The line itself, cut where it would drown the message; a NUL byte,
        // which would end the message where it is printed, shown as \0.
        auto mauvaise = [&] {
            std::string montree = ligne.size() > 80 ? std::string(ligne.substr(0, 80)) + "..." : std::string(ligne);
            for (std::size_t k; (k = montree.find('\0')) != std::string::npos;) montree.replace(k, 1, "\\0");
            return refuser(montree);
        };
        if (nom == "bande") {
            std::string nombre, reste;
            std::uint32_t v = 0;
            if (bande_ || !mot(nombre) || mot(reste) || !entier(nombre, v) || v == 0 || v > 999999) return mauvaise();
            // Below this the filter would take the speech out with the hiss.
            if (v < bandeMinimale)
                return refuser(std::string(ligne) + " (une bande sous " + std::to_string(bandeMinimale) +
                               " Hz ne garde pas la parole)");
            bande_ = static_cast<int>(v);
            continue;
        }
        if (nom == "gain") {
            std::string nombre, reste;
            if (gainLu_ || !mot(nombre) || mot(reste) || !decibels(nombre, gain_)) return mauvaise();
            gainLu_ = true;
            continue;
        }
        if (nom == "fond") {
            std::string nombres[3], reste;
            if (fondLu_ || !mot(nombres[0]) || !mot(nombres[1]) || !mot(nombres[2]) || mot(reste)) return mauvaise();
            for (int k = 0; k < 3; ++k)
                if (!entier(nombres[k], fond_[k])) return mauvaise();
            if (fond_[1] >= fond_[2]) return mauvaise();
            fondLu_ = true;
            continue;
        }
        const int i = indexDuNom(nom);
        if (i < 0) return mauvaise();
        if (connue_[i]) return refuser(nom + " déjà marquée ligne " + std::to_string(premiere[i]));
        std::vector<std::uint32_t>& m = marques_[i];
        // The numbers read where they lie: a unit's line is most of the file.
        for (;;) {
            while (p < finMots && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
            if (p == finMots) break;
            std::uint64_t v = 0;
            const char* const debut = p;
            for (; p < finMots && *p >= '0' && *p <= '9' && v <= 0xFFFFFFFFu; ++p) v = 10 * v + static_cast<unsigned>(*p - '0');
            const bool fini = p == finMots || *p == ' ' || *p == '\t' || *p == '\r';
            if (p == debut || !fini || v > 0xFFFFFFFFu || (!m.empty() && v <= m.back())) return mauvaise();
            m.push_back(static_cast<std::uint32_t>(v));
        }
        connue_[i] = true;
        premiere[i] = numero;
        vide_ = false;
    }
    return true;
}

const std::vector<std::uint32_t>* MarquesVoix::unite(char a, char b) const {
    int i;
    if (b == 0) {
        i = 26 * 26;
    } else {
        const int x = std::tolower(static_cast<unsigned char>(a)) - 'a';
        const int y = std::tolower(static_cast<unsigned char>(b)) - 'a';
        if (x < 0 || x >= 26 || y < 0 || y >= 26) return nullptr;
        i = x * 26 + y;
    }
    return connue_[i] ? &marques_[i] : nullptr;
}

std::string ecrireMarques(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& unites,
                          int bande, double gain, const std::uint32_t* fond) {
    std::string s;
    if (bande > 0) s = "# the recordings' band, Hz\nbande " + std::to_string(bande) + "\n";
    if (gain != 0) {
        s += "# the voice's gain to espeak-ng's loudness at its default amplitude, dB (bench/sonie.sh)\ngain ";
        s += ecrireDecimal(gain);
        s += "\n";
    }
    if (fond)
        s += "# the room tone the pauses said from the database carry: recording, first and end sample\nfond " +
             std::to_string(fond[0]) + ' ' + std::to_string(fond[1]) + ' ' + std::to_string(fond[2]) + "\n";
    s += "# period marks of each unit rendered alone, samples at 44.1 kHz\n";
    for (const auto& [nom, marques] : unites) {
        s += nom;
        for (std::uint32_t m : marques) s += ' ' + std::to_string(m);
        s += '\n';
    }
    return s;
}

}  // namespace voxcat
