// SPDX-License-Identifier: GPL-3.0-or-later
// Speaking from a voice's database: its load, the search's, the joins', the decoding's and the resampling's CPU per
// second of speech, dire against espeak-ng -w on a sentence, callgrind's instructions per second of speech on 8 KB
// of French and the CPU and peak memory on 1 MB against espeak-ng's, the voice's size on disk, each with its target.
#include <sndfile.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base.h"
#include "couverture.h"
#include "dossier.h"
#include "mesures.h"
#include "reechantillonnage.h"
#include "selection.h"

namespace {

// Seconds of sound in a WAV file; -1 when it cannot be read.
double secondes(const std::string& wav) {
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return static_cast<double>(info.frames) / info.samplerate;
}

// callgrind's count of a program's instructions; -1 when valgrind is missing or the run fails.
double instructions(std::vector<std::string> arguments) {
    const std::string sortie = "/tmp/voxcat-selection-bench.callgrind";
    arguments.insert(arguments.begin(), {"valgrind", "--tool=callgrind", "-q", "--callgrind-out-file=" + sortie});
    if (lancer(arguments, 1).cpu < 0) return -1;
    std::ifstream f(sortie);
    double n = -1;
    for (std::string ligne; std::getline(f, ligne);)
        if (ligne.rfind("summary: ", 0) == 0) n = std::stod(ligne.substr(9));
    std::remove(sortie.c_str());
    return n;
}

// A program that writes 16-bit mono WAV on its standard output, run to its
// end: its CPU time (ms), peak memory (MiB) and the seconds of sound it
// wrote at taux; all -1 when it fails.
struct Long {
    double cpu = -1, memoire = -1, secondes = -1;
};
Long surLongTexte(const std::vector<std::string>& arguments, int taux) {
    int tube[2];
    if (::pipe(tube) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
    posix_spawn_file_actions_addclose(&actions, tube[0]);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const bool parti = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(tube[1]);
    double octets = 0;
    char tampon[1 << 16];
    for (ssize_t k; parti && (k = ::read(tube[0], tampon, sizeof tampon)) > 0;) octets += static_cast<double>(k);
    ::close(tube[0]);
    if (!parti) return {};
    int etat;
    rusage r{};
    wait4(pid, &etat, 0, &r);
    if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0) return {};
    return {(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3,
            r.ru_maxrss / 1024.0, (octets - 44) / 2 / taux};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 4) {
        std::fputs("usage: selection-bench [VOIX [PHRASES [DIRE]]]\n", stderr);
        return 2;
    }
    const std::string voix = argc > 1 ? argv[1] : voxcat::voixParDefaut();
    const std::string phrases = argc > 2 ? argv[2] : "bench/phrases.txt";
    const std::string dire = argc > 3 ? argv[3] : "dire";
    const int fois = 11;

    // dire against espeak-ng first, while this program is small: a child's
    // peak resident size starts from its parent's.
    const std::string phrase = "Bonjour à tous, il fait beau ce matin.";
    const std::string texte = "/tmp/voxcat-selection-bench.txt", sortie = "/tmp/voxcat-selection-bench.wav";
    std::ofstream(texte) << phrase << "\n";
    const Duree d = lancer({dire, "-v", voix, texte, "-o", sortie}, fois);
    const Duree e = lancer({"espeak-ng", "-v", "fr", "-w", sortie, "-f", texte}, fois);
    std::remove(texte.c_str());
    std::remove(sortie.c_str());

    // Long texts, before the database is loaded here too: the first 7,940
    // bytes of lecture-candidates.txt (beside PHRASES) under callgrind, and
    // PHRASES over and over to 1 MB, once each (17 hours of speech).
    const std::string dossierBanc = std::filesystem::path(phrases).parent_path().string();
    const std::string huitKo = "/tmp/voxcat-selection-bench-8k.txt", unMo = "/tmp/voxcat-selection-bench-1m.txt";
    {
        std::ifstream l((dossierBanc.empty() ? "." : dossierBanc) + "/lecture-candidates.txt");
        std::string t(7940, '\0');
        l.read(t.data(), static_cast<std::streamsize>(t.size()));
        t.resize(static_cast<std::size_t>(l.gcount()));
        std::ofstream(huitKo) << t;
        std::ifstream p(phrases);
        const std::string lignes((std::istreambuf_iterator<char>(p)), std::istreambuf_iterator<char>());
        std::ofstream m(unMo);
        for (std::size_t n = 0; !lignes.empty() && n < 1000000; n += lignes.size()) m << lignes;
    }
    const double iDire = instructions({dire, "-v", voix, "-f", huitKo, "-o", sortie});
    const double sDire = secondes(sortie);
    const double iEspeak = instructions({"espeak-ng", "-v", "fr", "-w", sortie, "-f", huitKo});
    const double sEspeak = secondes(sortie);
    std::remove(sortie.c_str());
    const Long lDire = surLongTexte({dire, "-v", voix, "--format", "wav", "-o", "-", "-f", unMo}, 44100);
    const Long lEspeak = surLongTexte({"espeak-ng", "-v", "fr", "--stdout", "-f", unMo}, 22050);
    std::remove(huitKo.c_str());
    std::remove(unMo.c_str());

    // The database's load, as a program that speaks does it once.
    std::vector<double> charge, chargeCpu;
    voxcat::BaseVoix base;
    std::string erreur;
    for (int i = 0; i < fois; ++i) {
        const double t = maintenant(), c = tempsProcesseur();
        if (!voxcat::chargerBase(voix, base, erreur)) {
            std::fprintf(stderr, "selection-bench: %s\n", erreur.c_str());
            return 1;
        }
        const voxcat::Selecteur s(base);
        charge.push_back((maintenant() - t) * 1000);
        chargeCpu.push_back((tempsProcesseur() - c) * 1000);
    }
    if (base.vide()) {
        std::fprintf(stderr, "selection-bench: %s has no database\n", voix.c_str());
        return 1;
    }
    const voxcat::Selecteur selecteur(base);

    // Each sentence: the search, then the joins and the decoding of what they take of the recordings.
    std::ifstream f(phrases);
    double recherche = 0, jointures = 0, decodage = 0, decodagePartage = 0, reechantillonnage = 0, parole = 0;
    voxcat::Enregistrements partage(base);
    std::size_t segments = 0, phones = 0;
    for (std::string ligne; std::getline(f, ligne);) {
        std::vector<voxcat::PhonemeLu> ph;
        if (ligne.empty() || !voxcat::lirePhonemes(ligne, ph, erreur)) continue;
        for (std::size_t i = 0; i < ph.size();) {
            std::size_t j = i;
            while (j < ph.size() && ph[j].nom != voxcat::nomPause) ++j;
            if (j > i) {
                const std::vector<voxcat::PhonemeLu> suite(ph.begin() + static_cast<long>(i), ph.begin() + static_cast<long>(j));
                double t = tempsProcesseur();
                const std::vector<std::int32_t> choix = selecteur.choisir(suite);
                recherche += tempsProcesseur() - t;
                for (std::size_t k = 0; k < choix.size(); ++k) {
                    if (choix[k] < 0) continue;
                    phones += 1;
                    segments += k == 0 || choix[k - 1] < 0 ||
                                selecteur.suivant(static_cast<std::uint32_t>(choix[k - 1])) != choix[k];
                }
                // The joins three times: decoding all they need, again with
                // it all kept (the joins alone), then with what the sentences
                // before left in one bounded cache, as dire and the module keep it.
                voxcat::Enregistrements neuf(base);
                voxcat::ParoleChoisie p, p2, p3;
                t = tempsProcesseur();
                bool bon = voxcat::joindre(selecteur, choix, neuf, p, erreur);
                const double froid = tempsProcesseur() - t;
                t = tempsProcesseur();
                bon = bon && voxcat::joindre(selecteur, choix, neuf, p2, erreur);
                const double seules = tempsProcesseur() - t;
                t = tempsProcesseur();
                bon = bon && voxcat::joindre(selecteur, choix, partage, p3, erreur);
                const double avecCache = tempsProcesseur() - t;
                if (!bon) {
                    std::fprintf(stderr, "selection-bench: %s\n", erreur.c_str());
                    return 1;
                }
                jointures += seules;
                decodage += std::max(0.0, froid - seules);
                decodagePartage += std::max(0.0, avecCache - seules);
                // Brought to the rate dire speaks at, as it is.
                std::vector<float> y;
                t = tempsProcesseur();
                voxcat::reechantillonnerPolyphase(p.son, base.frequence, 44100, y, erreur);
                reechantillonnage += tempsProcesseur() - t;
                parole += static_cast<double>(p.son.size()) / base.frequence;
            }
            i = j + 1;
        }
    }
    std::printf("voice %s: %zu recordings, %zu phones, %.0f s at %d Hz\n", voix.c_str(), base.enregistrements.size(),
                base.phones.size(),
                [&] {
                    double s = 0;
                    for (const auto& e : base.enregistrements) s += e.echantillons;
                    return s / base.frequence;
                }(),
                base.frequence);
    std::printf("database load and search tables   %7.2f ms wall, %.2f ms CPU (medians of %d; target <= 30)\n",
                mediane(charge), mediane(chargeCpu), fois);
    std::printf("sentences of %s: %.1f s of speech, %.2f phones per stretch\n", phrases.c_str(), parole,
                static_cast<double>(phones) / std::max<std::size_t>(1, segments));
    std::printf("search (Viterbi)                  %7.2f ms CPU per s of speech\n", 1000 * recherche / parole);
    std::printf("joins                             %7.2f ms CPU per s of speech\n", 1000 * jointures / parole);
    std::printf("search and joins                  %7.2f ms CPU per s of speech (target <= 2)\n",
                1000 * (recherche + jointures) / parole);
    std::printf("recordings decoded (FLAC)         %7.2f ms CPU per s of speech, each stretch alone\n",
                1000 * decodage / parole);
    std::printf("  with the cache of %.1f MiB        %7.2f ms CPU per s of speech (%.1f MiB held at the end)\n",
                voxcat::Enregistrements::octetsParDefaut / 1048576.0, 1000 * decodagePartage / parole,
                partage.octets() / 1048576.0);
    std::printf("brought to 44.1 kHz               %7.2f ms CPU per s of speech\n", 1000 * reechantillonnage / parole);

    std::printf("\"%s\", medians of %d runs:\n", phrase.c_str(), fois);
    std::printf("dire               %7.1f ms wall, %6.1f ms CPU, %5.1f MiB peak\n", d.mur, d.cpu, d.memoire);
    std::printf("espeak-ng -w       %7.1f ms wall, %6.1f ms CPU, %5.1f MiB peak\n", e.mur, e.cpu, e.memoire);
    std::printf("dire / espeak-ng   %7.2f wall (target <= 1), %.2f CPU\n", e.mur > 0 ? d.mur / e.mur : 0.0,
                e.cpu > 0 ? d.cpu / e.cpu : 0.0);
    if (iDire > 0 && iEspeak > 0 && sDire > 0 && sEspeak > 0)
        std::printf("callgrind, 8 KB of French: dire %.2f M instructions per s of speech (%.2f G for %.1f s), "
                    "espeak-ng -w %.2f M (%.2f G for %.1f s): %.2f times (target <= 1)\n",
                    iDire / sDire / 1e6, iDire / 1e9, sDire, iEspeak / sEspeak / 1e6, iEspeak / 1e9, sEspeak,
                    iDire / sDire / (iEspeak / sEspeak));
    else
        std::printf("callgrind, 8 KB of French: not measured (valgrind missing or a run failed)\n");
    if (lDire.secondes > 0 && lEspeak.secondes > 0)
        std::printf("1 MB of text, WAV on a pipe: dire %.3f ms CPU per s of speech (%.1f s for %.0f s), %.1f MiB peak "
                    "(target <= 24 MB); espeak-ng --stdout %.3f ms (%.1f s for %.0f s), %.1f MiB: %.2f times "
                    "(target <= 1.2)\n",
                    lDire.cpu / lDire.secondes, lDire.cpu / 1e3, lDire.secondes, lDire.memoire,
                    lEspeak.cpu / lEspeak.secondes, lEspeak.cpu / 1e3, lEspeak.secondes, lEspeak.memoire,
                    lDire.cpu / lDire.secondes / (lEspeak.cpu / lEspeak.secondes));

    std::uintmax_t octets = 0;
    for (const auto& x : std::filesystem::directory_iterator(voix))
        if (x.is_regular_file()) octets += x.file_size();
    std::printf("voice on disk      %7.1f MB (database %.1f MB; target <= 30)\n", octets / 1e6,
                (std::filesystem::file_size(voix + "/" + voxcat::fichierIndex) +
                 std::filesystem::file_size(voix + "/" + voxcat::fichierSons)) / 1e6);
    return 0;
}
