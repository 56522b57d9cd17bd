// SPDX-License-Identifier: GPL-3.0-or-later
// In-memory rendering and dire: the voice's load, a sentence's render, and dire's wall and CPU time, as medians.
#include <cstdio>
#include <string>
#include <vector>

#include "dossier.h"
#include "epeler.h"
#include "memoire.h"
#include "mesures.h"

// Times the stages between a French sentence and its sound, first inside this process, then as
// whole child processes. Each turn of the loop loads the voice afresh, renders the spelled pairs
// twice with one renderer and spells the sentence again, so the four lists of milliseconds grow
// together and are reduced to medians at the end. The child runs come last, with /bin/true beside
// dire to show what starting a process costs alone.
int main(int argc, char* argv[]) {
    const std::string voix = argc > 1 ? argv[1] : voxcat::voixParDefaut();
    const std::string phrase = "Bonjour à tous, il fait beau ce matin.";
    const int fois = 21;
    std::string paires, erreur;
    // This first spelling is left out of the timings: it gives the loop its pairs, and the
    // spellings timed later run after it, already warm.
    if (!voxcat::epeler(phrase, paires, erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return 1;
    }
    std::vector<double> charge, rendu, encore, epele;
    std::size_t echantillons = 0;
    for (int i = 0; i < fois; ++i) {
        double t = maintenant();
        voxcat::VoixEnMemoire v;
        voxcat::Faute faute;
        if (!v.charger(voix, faute)) {
            std::fputs(voxcat::messageFaute(faute).c_str(), stderr);
            return 1;
        }
        charge.push_back((maintenant() - t) * 1000);
        // Built between two clock readings, so its construction counts in neither the load nor the
        // first render.
        voxcat::RenduMemoire r(v);
        std::vector<std::int16_t> son;
        t = maintenant();
        r.rendre(paires, son, faute);
        rendu.push_back((maintenant() - t) * 1000);
        echantillons = son.size();
        // As a resident program does: the same renderer, the next sentence.
        r.recommencer();
        // Emptied with its capacity kept, so the second render need not grow the buffer again; the
        // length was saved above.
        son.clear();
        t = maintenant();
        r.rendre(paires, son, faute);
        encore.push_back((maintenant() - t) * 1000);
        t = maintenant();
        voxcat::epeler(phrase, paires, erreur);
        epele.push_back((maintenant() - t) * 1000);
    }
    std::printf("sentence: \"%s\", %.2f s of speech; medians of %d runs\n", phrase.c_str(), echantillons / 44100.0, fois);
    std::printf("voice load (677 units)        %7.2f ms\n", mediane(charge));
    std::printf("render in memory (first call) %7.2f ms\n", mediane(rendu));
    std::printf("render in memory (next call)  %7.2f ms\n", mediane(encore));
    std::printf("respelling (espeak-ng warm)   %7.2f ms\n", mediane(epele));
    // dire as a program: the whole run, libespeak-ng's start included.
    const std::string texte = "/tmp/voxcat-rendu-bench.txt", sortie = "/tmp/voxcat-rendu-bench.wav";
    if (std::FILE* f = std::fopen(texte.c_str(), "w")) {
        std::fputs(phrase.c_str(), f);
        std::fclose(f);
    }
    const Duree vrai = lancer({"/bin/true"}, fois), dire = lancer({DIRE_BIN, "-v", voix, texte, "-o", sortie}, fois);
    std::printf("/bin/true (process start)     %7.2f ms wall, %5.2f ms CPU\n", vrai.mur, vrai.cpu);
    std::printf("dire TEXT -o OUT.wav          %7.2f ms wall, %5.2f ms CPU\n", dire.mur, dire.cpu);
    std::remove(texte.c_str());
    std::remove(sortie.c_str());
    return 0;
}
