// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the text parser of dpa-a-dp against a reference reading of the text form, and
// checks that a unit file dumped, parsed and dumped again gives the same text.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "paire.h"
#include "patron.h"
#include "temp_fuzz.h"

namespace {

// What dp-a-dpa writes for these bytes: one "%d %d\n" line per pair, reader started at 0.
std::string vider(const std::vector<unsigned char>& octets) {
    std::string texte;
    voxcat::LecteurPaires lecteur(0);
    char ligne[32];
    for (unsigned char o : octets)
        if (lecteur.nourrir(o)) {
            std::snprintf(ligne, sizeof ligne, "%d %d\n", lecteur.amplitude, lecteur.force1);
            texte += ligne;
        }
    return texte;
}

// The text form read the slow, obvious way: white-space separated tokens,
// each an optionally signed run of digits worth 0..255, an even number of them.
// Returns the line of the first fault, or 0 when the text is good.
int reference(const std::string& texte, std::vector<unsigned char>& octets) {
    int ligne = 1, ligneDernier = 0;
    std::size_t i = 0;
    while (i < texte.size()) {
        const unsigned char c = texte[i];
        if (std::isspace(c)) {
            ligne += c == '\n';
            ++i;
            continue;
        }
        std::string jeton;
        while (i < texte.size() && !std::isspace(static_cast<unsigned char>(texte[i]))) jeton += texte[i++];
        std::size_t k = (jeton[0] == '+' || jeton[0] == '-') ? 1 : 0;
        if (k == jeton.size()) return ligne;
        std::size_t chiffres = k;
        while (chiffres < jeton.size() && std::isdigit(static_cast<unsigned char>(jeton[chiffres]))) ++chiffres;
        if (chiffres != jeton.size()) return ligne;
        while (k + 1 < jeton.size() && jeton[k] == '0') ++k;  // leading zeros
        if (jeton.size() - k > 3 || std::stoi(jeton.substr(k)) > 255) return ligne;
        if (jeton[0] == '-' && std::stoi(jeton.substr(k)) != 0) return ligne;
        octets.push_back(static_cast<unsigned char>(std::stoi(jeton.substr(k))));
        ligneDernier = ligne;
    }
    return octets.size() % 2 ? ligneDernier : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    std::vector<unsigned char> octets, attendus;
    std::string erreur;
    const bool ok = voxcat::lirePatron(texte, octets, erreur);
    const int ligneFaute = reference(texte, attendus);

    if (!ok) {
        verifier(ligneFaute != 0, "good text refused");
        const std::string debut = "patron.dpa ligne " + std::to_string(ligneFaute) + ": ";
        verifier(erreur.compare(0, debut.size(), debut) == 0, "message does not name the line of the fault");
        verifier(erreur.find('\n') == std::string::npos, "message is not one line");
        return 0;
    }
    verifier(ligneFaute == 0, "bad text accepted");
    verifier(octets == attendus, "bytes differ from the reference reading");

    // Dump, build, dump again: the text form is a fixed point.
    const std::string premier = vider(octets);
    std::vector<unsigned char> reconstruits;
    verifier(voxcat::lirePatron(premier, reconstruits, erreur), "a dump does not parse back");
    verifier(vider(reconstruits) == premier, "dump, build, dump changed the text");
    // Bytes without 255 come back exactly.
    bool sans255 = true;
    for (unsigned char o : octets) sans255 = sans255 && o != 255;
    if (sans255) verifier(reconstruits == octets, "a unit file without 255 did not come back");
    return 0;
}
