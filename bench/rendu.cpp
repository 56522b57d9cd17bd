// SPDX-License-Identifier: GPL-3.0-or-later
// In-memory rendering and dire: the voice's load, a sentence's render, and dire's wall and CPU time, as medians.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "dossier.h"
#include "epeler.h"
#include "memoire.h"
#include "mesures.h"

extern char** environ;

namespace {

double maintenant() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Duree {
    double mur = -1, cpu = -1;  // ms
};

// Median wall and CPU time of a program run to its end. On a shared machine
// the CPU time (user and system) says what the program costs, the wall time
// what it also waited for.
Duree lancer(const std::vector<std::string>& arguments, int fois) {
    std::vector<double> t, c;
    for (int i = 0; i < fois; ++i) {
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const double debut = maintenant();
        pid_t pid;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
        int etat;
        rusage r{};
        wait4(pid, &etat, 0, &r);
        if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0) return {};
        t.push_back((maintenant() - debut) * 1000);
        c.push_back((r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3);
    }
    return {mediane(t), mediane(c)};
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string voix = argc > 1 ? argv[1] : voxcat::voixParDefaut();
    const std::string phrase = "Bonjour à tous, il fait beau ce matin.";
    const int fois = 21;
    std::string paires, erreur;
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
        voxcat::RenduMemoire r(v);
        std::vector<std::int16_t> son;
        t = maintenant();
        r.rendre(paires, son, faute);
        rendu.push_back((maintenant() - t) * 1000);
        echantillons = son.size();
        // As a resident program does: the same renderer, the next sentence.
        r.recommencer();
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
