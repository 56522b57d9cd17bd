// SPDX-License-Identifier: GPL-3.0-or-later
// faire-voix: a voice from recordings of read text and their transcript.
#include <getopt.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "construction.h"
#include "dossier.h"
#include "nombre.h"

namespace {

// On standard error for a wrong command line (status 2), on standard output for --help.
int usage(std::FILE* f = stderr) {
    std::fprintf(f,
                 "usage: faire-voix [-j FILS] [-m MCD] [-q QUALITE] [-d OCTETS_PAR_S] [--table SONS] [--espeak VOIX]\n"
                 "                  [--gain DB] [--journal FICHIER] [--script LECTURE] [--remplacer]\n"
                 "                  TRANSCRIPTION ENREGISTREMENTS VOIX\n"
                 "  TRANSCRIPTION  lines \"name: text\"; ENREGISTREMENTS holds name.wav (or .flac, .ogg...)\n"
                 "  VOIX           the voice directory written (replaced only once the voice is whole)\n"
                 "  -j  threads (1)   -m  the MCD each unit's coding keeps within (10; 0: the quality -q)\n"
                 "  -q  the encoder's quality (6)   -d  its ceiling in bytes/s (20000, 0: none)\n"
                 "  --table   the sound table (the installed voices' sons.txt)\n"
                 "  --espeak  libespeak-ng's voice that reads the transcript for the aligner (fr+f3)\n"
                 "  --gain    the voice's gain in dB (-40 to 40) to espeak-ng's loudness, written in marques.txt\n"
                 "  --journal where each unit was cut from, written to FICHIER\n"
                 "  --script  the reading script the recordings were read from: units missing name its sentences\n"
                 "  --remplacer  replace VOIX even when most recordings are left out or do not match their texts\n");
    return f == stdout ? 0 : 2;
}

// The stage, its share done and the time it still needs, rewritten in place
// on a terminal; a line per stage otherwise.
class Avancement {
public:
    // Called again and again with the stage's name and its share done, from 0 to 1. A change of
    // name is the only sign that a stage has begun: it restarts the clock and, off a terminal,
    // prints the one line that stage gets.
    void operator()(const std::string& etape, double part) {
        const auto maintenant = std::chrono::steady_clock::now();
        if (etape != etape_) {
            // The progress line has no newline of its own; ending it here keeps the finished stage
            // on screen instead of letting the next one overwrite it.
            if (terminal_ && !etape_.empty()) std::fputc('\n', stderr);
            etape_ = etape;
            depart_ = maintenant;
            if (!terminal_) std::fprintf(stderr, "faire-voix: %s\n", etape.c_str());
        }
        if (!terminal_) return;
        const double ecoule = std::chrono::duration<double>(maintenant - depart_).count();
        // Elapsed time over the share done estimates the stage's total, and the share left of that
        // is what remains: 30 s at 0.25 gives 30 / 0.25 * 0.75 = 90, shown as 1:30. A share of 0
        // would divide by zero, so it shows 0:00.
        const long reste = part > 0 ? std::lround(ecoule / part * (1 - part)) : 0;
        std::fprintf(stderr, "\r%s %3.0f %%, encore %ld:%02ld ", etape.c_str(), 100 * part, reste / 60, reste % 60);
        std::fflush(stderr);
    }
    // Must run before anything else is printed to standard error, or the message would continue
    // the progress line. Forgetting the stage makes a second call in a row do nothing, and makes
    // the next progress report open a stage again, even under the same name.
    void finir() {
        if (terminal_ && !etape_.empty()) std::fputc('\n', stderr);
        etape_.clear();
    }

private:
    // Tested once, when the object is built, and kept for the whole run.
    bool terminal_ = isatty(STDERR_FILENO);
    std::string etape_;
    // Start of the current stage, not of the run, so the estimate covers this stage alone.
    std::chrono::steady_clock::time_point depart_;
};

// The sentences that would make the units missing, one a line.
void direQuoiLire(const std::string& table, const std::string& script, const std::vector<std::string>& manquantes) {
    std::vector<voxcat::PhraseALire> phrases;
    std::vector<std::string> introuvables;
    std::string erreur;
    // A failure here is only reported: main calls this once the build has already failed, and its
    // exit status stays the same.
    if (!voxcat::phrasesALire(table, script, manquantes, phrases, introuvables, erreur)) {
        std::fprintf(stderr, "faire-voix: %s\n", erreur.c_str());
        return;
    }
    for (const auto& p : phrases) {
        std::string unites;
        // The separator goes before each unit but the first, so the list fits between the
        // parentheses of the message without a stray space.
        for (const auto& u : p.unites) unites += (unites.empty() ? "" : " ") + u;
        std::fprintf(stderr, "faire-voix: à enregistrer : phrase %d (%s) : %s\n", p.ligne, unites.c_str(),
                     p.texte.c_str());
    }
    if (!introuvables.empty()) {
        std::string noms;
        // Here every name brings its own leading space, because the format below has none between
        // "dit" and the list.
        for (const auto& u : introuvables) noms += " " + u;
        std::fprintf(stderr, "faire-voix: aucune phrase de %s ne dit%s\n", script.c_str(), noms.c_str());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return usage(stdout);
    voxcat::retirerVoixNeuveAuxSignaux();
    voxcat::ReglagesVoix r;
    std::string script;
    r.table = voxcat::dossierDesVoix() + "/sons.txt";
    static const option longues[] = {{"table", required_argument, nullptr, 't'},
                                     {"espeak", required_argument, nullptr, 'e'},
                                     {"gain", required_argument, nullptr, 'g'},
                                     {"journal", required_argument, nullptr, 'l'},
                                     {"script", required_argument, nullptr, 's'},
                                     {"remplacer", no_argument, nullptr, 'r'},
                                     {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "j:m:q:d:", longues, nullptr)) != -1;) {
        double v;
        switch (c) {
            case 'j':
                if (!voxcat::lireNombre(optarg, 1, 64, v)) return usage();
                r.fils = static_cast<int>(v);
                break;
            case 'm':
                if (!voxcat::lireNombre(optarg, 0, 100, r.mcdVise)) return usage();
                break;
            case 'q':
                if (!voxcat::lireNombre(optarg, -20, 40, r.qualite)) return usage();
                break;
            case 'd':
                if (!voxcat::lireNombre(optarg, 0, 1e6, r.debitMax)) return usage();
                break;
            case 't':
                r.table = optarg;
                break;
            case 'e':
                r.voixEspeak = optarg;
                break;
            case 'g':
                if (!voxcat::lireNombre(optarg, -40, 40, r.gain)) return usage();
                break;
            case 'l':
                r.journal = optarg;
                break;
            case 's':
                script = optarg;
                break;
            case 'r':
                r.remplacer = true;
                break;
            default:
                return usage();
        }
    }
    if (argc - optind != 3) return usage();

    Avancement avancement;
    r.avancement = [&](const std::string& etape, double part) { avancement(etape, part); };
    r.ecarte = [&](const std::string& nom, const std::string& raison) {
        avancement.finir();
        std::fprintf(stderr, "faire-voix: %s écarté : %s\n", nom.c_str(), raison.c_str());
    };
    voxcat::BilanVoix bilan;
    std::string erreur;
    const bool ok = voxcat::construireVoix(r, argv[optind], argv[optind + 1], argv[optind + 2], bilan, erreur);
    avancement.finir();
    if (!ok) {
        std::fprintf(stderr, "faire-voix: %s\n", erreur.c_str());
        if (!script.empty() && !bilan.manquantes.empty()) direQuoiLire(r.table, script, bilan.manquantes);
        return EXIT_FAILURE;
    }
    using voxcat::compter;
    std::printf("%s (%s), %s dont %s, %.1f s de son, %s, à %.0f Hz ; base de %s\n",
                compter(bilan.prises, "enregistrement", "enregistrements").c_str(),
                compter(bilan.ecartees, "écarté", "écartés").c_str(), compter(bilan.unites, "unité", "unités").c_str(),
                compter(bilan.entieres, "entière", "entières").c_str(), bilan.secondes,
                compter(static_cast<long long>(bilan.octets), "octet", "octets").c_str(), bilan.f0,
                compter(static_cast<long long>(bilan.octetsBase), "octet", "octets").c_str());
    return EXIT_SUCCESS;
}
