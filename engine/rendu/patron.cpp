// SPDX-License-Identifier: GPL-3.0-or-later
// Unit files as text, and written whole or not at all.
#include "patron.h"

#include <cstdio>

#include "fichier.h"
#include "paire.h"

namespace voxcat {

namespace {

bool estBlanc(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal integer with an optional sign; false for anything else or past 255.
bool valeur(const std::string& jeton, int& v) {
    // A lone "+" or "-" leaves no digit to read and is refused by the next line.
    std::size_t i = (jeton[0] == '+' || jeton[0] == '-') ? 1 : 0;
    if (i == jeton.size()) return false;
    long n = 0;
    for (; i < jeton.size(); ++i) {
        if (jeton[i] < '0' || jeton[i] > '9') return false;
        n = n * 10 + (jeton[i] - '0');
        // Testing after each digit keeps n from overflowing however long the token is, while
        // leading zeros still pass: "000255" gives 255.
        if (n > 255) return false;
    }
    if (jeton[0] == '-') n = -n;
    // Of the negative tokens only zero gets through: "-0" gives 0, "-5" is refused.
    if (n < 0) return false;
    v = static_cast<int>(n);
    return true;
}

std::string montrer(const std::string& jeton) {
    // Long tokens are cut and unprintable bytes shown as '?': the message stays one line.
    std::string s;
    // Where char is signed, bytes from 128 up are negative and fail c >= 32, so an accented UTF-8
    // letter shows as one '?' per byte.
    for (char c : jeton.substr(0, 40)) s += (c >= 32 && c < 127) ? c : '?';
    return jeton.size() > 40 ? s + "..." : s;
}

}  // namespace

// Blank text succeeds with no bytes. On failure octets keeps the codes read before the bad token,
// so callers must go by the result.
bool lirePatron(const std::string& texte, std::vector<unsigned char>& octets, std::string& erreur) {
    octets.clear();
    int ligne = 1, ligneDernier = 1;
    std::string dernier;
    std::size_t i = 0;
    while (i < texte.size()) {
        if (estBlanc(texte[i])) {
            if (texte[i++] == '\n') ++ligne;
            continue;
        }
        std::size_t debut = i;
        while (i < texte.size() && !estBlanc(texte[i])) ++i;
        const std::string jeton = texte.substr(debut, i - debut);
        int v;
        if (!valeur(jeton, v)) {
            erreur = "patron.dpa ligne " + std::to_string(ligne) + ": \"" + montrer(jeton) +
                     "\" n'est pas un entier de 0 a 255";
            return false;
        }
        octets.push_back(encoder(v));
        dernier = jeton;
        ligneDernier = ligne;
    }
    if (octets.size() % 2 != 0) {
        erreur = "patron.dpa ligne " + std::to_string(ligneDernier) + ": \"" + montrer(dernier) +
                 "\" n'a pas de code de duree";
        return false;
    }
    return true;
}

bool ecrireEntier(const std::string& nom, const std::vector<unsigned char>& octets) {
    Faute faute;
    return ecrireEntier(nom, octets, faute);
}

bool ecrireEntier(const std::string& nom, const std::vector<unsigned char>& octets, Faute& faute, const char* entree) {
    return remplacerFichier(
        nom, faute,
        [&](std::FILE* f) { return octets.empty() || std::fwrite(octets.data(), 1, octets.size(), f) == octets.size(); },
        entree);
}

}  // namespace voxcat
