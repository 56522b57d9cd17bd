// SPDX-License-Identifier: GPL-3.0-or-later
// Written forms read as their words: libespeak-ng's phonemes of each form, normalised and raw, against those of
// its written-out words; then the normalisation's CPU on a long text against dire's on the same text.
#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "espeak.h"
#include "mesures.h"
#include "normalisation.h"

namespace {

// libespeak-ng's phonemes of a text, without its stress and pause marks:
// what is said, not how it is stressed.
std::string phonemes(const std::string& texte) {
    std::string s;
    const void* curseur = texte.c_str();
    while (curseur) {
        const char* p = espeak_TextToPhonemes(&curseur, espeakCHARS_UTF8, 0);
        if (!p) break;
        for (std::size_t k = 0; p[k]; ++k) {
            const char c = p[k];
            if (c == '\'' || c == ',') continue;
            if (c == '_') {
                while (p[k + 1] == ':' || p[k + 1] == '!' || p[k + 1] == '|' || p[k + 1] == '_') ++k;
                continue;
            }
            if (c == ' ' || c == '\n') {
                if (!s.empty() && s.back() != ' ') s += ' ';
                continue;
            }
            s += c;
        }
        if (!s.empty() && s.back() != ' ') s += ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

struct Forme {
    std::string ecrite, dite;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 3) {
        std::fputs("usage: normalisation-bench [TABLE [DIRE]]\n", stderr);
        return 2;
    }
    const std::string table = argc > 1 ? argv[1] : "bench/formes-ecrites.tsv";
    const std::string dire = argc > 2 ? argv[2] : "dire";
    std::ifstream f(table);
    if (!f) {
        std::fprintf(stderr, "normalisation-bench: cannot open %s\n", table.c_str());
        return 1;
    }
    std::vector<Forme> formes;
    for (std::string ligne; std::getline(f, ligne);) {
        const std::size_t tab = ligne.find('\t');
        if (ligne.empty() || ligne[0] == '#' || tab == std::string::npos) continue;
        formes.push_back({ligne.substr(0, tab), ligne.substr(tab + 1)});
    }
    if (voxcat::demarrerEspeak() == 0 ||
        (espeak_SetVoiceByName("roa/fr") != EE_OK && espeak_SetVoiceByName("fr") != EE_OK)) {
        std::fputs("normalisation-bench: libespeak-ng does not start with a French voice\n", stderr);
        return 1;
    }

    int nous = 0, brut = 0;
    std::vector<std::string> echecs;
    for (const Forme& fo : formes) {
        const std::string attendu = phonemes(fo.dite);
        const std::string normalise = voxcat::normaliser(fo.ecrite);
        if (phonemes(normalise) == attendu) ++nous;
        else echecs.push_back(fo.ecrite + "  ->  " + normalise + "  (expected: " + fo.dite + ")");
        if (phonemes(fo.ecrite) == attendu) ++brut;
    }
    std::printf("written forms read as their words (libespeak-ng's phonemes compared), of %zu:\n", formes.size());
    std::printf("  normalised then libespeak-ng  %d\n", nous);
    std::printf("  libespeak-ng alone            %d\n", brut);
    for (const std::string& e : echecs) std::printf("  not as said: %s\n", e.c_str());

    // A long text: the forms' sentences over and over, about 1 MB.
    std::string paragraphe;
    for (const Forme& fo : formes) paragraphe += fo.ecrite + " Puis la suite du texte, sans chiffres ici. ";
    std::string long1;
    while (long1.size() < 1000000) long1 += paragraphe + "\n";
    std::vector<double> t;
    std::size_t taille = 0;
    for (int k = 0; k < 7; ++k) {
        const double debut = tempsProcesseur();
        taille += voxcat::normaliser(long1).size();
        t.push_back((tempsProcesseur() - debut) * 1000);
    }
    const double msParOctet = mediane(t) / static_cast<double>(long1.size());
    std::printf("normalisation of %.2f MB: %.1f ms CPU (median of 7), %.1f ns a byte\n", long1.size() / 1e6,
                mediane(t), msParOctet * 1e6);

    // dire on one paragraph of it, the stage's share of the whole.
    const std::string fichier = "/tmp/voxcat-normalisation-bench.txt", son = "/tmp/voxcat-normalisation-bench.wav";
    std::ofstream(fichier) << paragraphe << "\n";
    const Duree d = lancer({dire, fichier, "-o", son}, 3);
    std::remove(fichier.c_str());
    std::remove(son.c_str());
    if (d.cpu < 0) {
        std::printf("dire did not run (%s): no share measured\n", dire.c_str());
        return taille ? 0 : 1;
    }
    const double etage = msParOctet * static_cast<double>(paragraphe.size() + 1);
    std::printf("dire on %zu bytes of it: %.0f ms CPU (median of 3); the stage's share %.3f %% (target at most 5 %%)\n",
                paragraphe.size() + 1, d.cpu, 100.0 * etage / d.cpu);
    return 0;
}
