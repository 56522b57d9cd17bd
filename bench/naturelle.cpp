// SPDX-License-Identifier: GPL-3.0-or-later
// How close voices come to held-out recordings of the speaker: MCD, duration and seams, each prompt spoken through dire.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "aligneur.h"
#include "construction.h"
#include "mcd.h"
#include "psola.h"
#include "reechantillonnage.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double coupure = 7000;  // Hz: both sides band-limited alike

// Reads a sound as mono at 16 kHz in the 16-bit range, whatever its own rate and channels.
// Recordings and syntheses both pass through here before they are compared. Returns false when the
// file can't be opened or resampled.
bool lire(const std::string& nom, std::vector<float>& x) {
    SF_INFO info{};
    SNDFILE* f = sf_open(nom.c_str(), SFM_READ, &info);
    if (!f) return false;
    // libsndfile counts in frames of one sample per channel, so the interleaved buffer needs
    // frames times channels: 1000 stereo frames fill 2000 floats.
    std::vector<float> tout(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, tout.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        double s = 0;
        for (int c = 0; c < info.channels; ++c) s += tout[i * info.channels + c];
        mono[i] = static_cast<float>(s / info.channels * 32768);
    }
    std::string erreur;
    if (!voxcat::reechantillonner(mono, info.samplerate, 16000, x, erreur)) return false;
    // A windowed-sinc low-pass (Blackman, 127 taps) at 7 kHz.
    constexpr int m = 63;
    std::vector<double> h(2 * m + 1);
    double somme = 0;
    for (int k = -m; k <= m; ++k) {
        const double fc = coupure / 16000;
        // At k = 0 the sinc would divide zero by zero, so its limit is put in: fc is 7000 / 16000
        // = 0.4375, which gives 0.875.
        const double s = k == 0 ? 2 * fc : std::sin(2 * pi * fc * k) / (pi * k);
        const double w = 0.42 + 0.5 * std::cos(pi * k / m) + 0.08 * std::cos(2 * pi * k / m);
        h[k + m] = s * w;
        // Dividing by this sum in the convolution makes the taps add up to 1, so the filter leaves
        // the level of low frequencies unchanged.
        somme += s * w;
    }
    // The result goes to its own buffer because each output reads up to 63 input samples on either
    // side, which must still be unfiltered. The taps are centred on i, so no delay is added;
    // samples past either end count as zero.
    std::vector<float> y(x.size());
    const long n = static_cast<long>(x.size());
    for (long i = 0; i < n; ++i) {
        double s = 0;
        for (int k = -m; k <= m; ++k)
            if (i - k >= 0 && i - k < n) s += h[k + m] / somme * x[i - k];
        y[i] = static_cast<float>(s);
    }
    x = std::move(y);
    return true;
}

// Seams: adjacent voiced 10 ms frames (across unvoiced gaps of up to 40 ms)
// whose F0 steps more than 2 semitones, and adjacent voiced frames whose
// level steps more than 6 dB.
struct Coutures {
    long paires = 0, sautsF0 = 0, voisines = 0, sautsNiveau = 0;
};

// Adds to the counts already in c, so that one Coutures gathers a voice's seams over all the
// prompts.
void coutures(const std::vector<float>& x, Coutures& c) {
    const voxcat::SuiviF0 s = voxcat::suivreF0(x.data(), x.size(), 16000);
    // Mean power in dB of the 160 samples (10 ms) centred on frame i. Near the ends only the
    // samples that exist are averaged, and the 1e-3 keeps the logarithm finite on digital silence,
    // at -30 dB.
    const auto niveau = [&](std::size_t i) {
        const long centre = std::lround(i * s.pas * 16000);
        double e = 0;
        int n = 0;
        for (long k = centre - 80; k < centre + 80; ++k)
            if (k >= 0 && k < static_cast<long>(x.size())) e += static_cast<double>(x[k]) * x[k], ++n;
        return 10 * std::log10(e / std::max(n, 1) + 1e-3);
    };
    long precedent = -1;
    for (std::size_t i = 0; i < s.f0.size(); ++i) {
        if (s.f0[i] <= 0) continue;
        // The subtraction counts the unvoiced frames in between: voiced frames 10 and 15 leave 4
        // and make a pair, 10 and 16 leave 5 and don't.
        if (precedent >= 0 && static_cast<long>(i) - precedent - 1 <= 4) {
            ++c.paires;
            // The comparison adds 0 or 1. From 200 Hz to 225 Hz is 2.04 semitones and counts; to
            // 224 Hz is 1.96 and doesn't.
            c.sautsF0 += std::fabs(12 * std::log2(s.f0[i] / s.f0[precedent])) > 2;
            if (static_cast<long>(i) == precedent + 1) {
                ++c.voisines;
                c.sautsNiveau += std::fabs(niveau(i) - niveau(precedent)) > 6;
            }
        }
        // Moves on even when the gap was too long to make a pair, so the next voiced frame is
        // measured from this one.
        precedent = static_cast<long>(i);
    }
}

// One row of the closing table. mcd and rapport grow together, one value per prompt spoken; the
// recordings' row leaves both empty and fills only c.
struct Ligne {
    std::string nom;
    std::vector<double> mcd, rapport;
    Coutures c;
};

void imprimer(const Ligne& l) {
    double somme = 0, pire = 0, r = 0;
    for (double m : l.mcd) somme += m, pire = std::max(pire, m);
    for (double x : l.rapport) r += x;
    // At least 1, so that a row without measures divides safely; the recordings then show an MCD
    // of 0.0 and a ratio of 1.00.
    const std::size_t n = std::max<std::size_t>(1, l.mcd.size());
    std::printf("| %s | %.1f | %.1f | %.2f | %.1f %% | %.1f %% |\n", l.nom.c_str(), l.mcd.empty() ? 0.0 : somme / n,
                pire, l.rapport.empty() ? 1.0 : r / n, 100.0 * l.c.sautsF0 / std::max(1L, l.c.paires),
                100.0 * l.c.sautsNiveau / std::max(1L, l.c.voisines));
}

int usage() {
    std::fprintf(stderr,
                 "usage: naturelle-bench [--espeak] [--garder DOSSIER] DIRE TRANSCRIPTION ENREGISTREMENTS RESERVE VOIX...\n"
                 "  each prompt named in RESERVE (one name a line) spoken by each VOIX through DIRE\n"
                 "  and compared with its recording; --espeak adds espeak-ng -v fr; --garder keeps each\n"
                 "  pair of the first VOIX as DOSSIER/NAME.ref.wav (the recording) and DOSSIER/NAME.wav\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int a = 1;
    bool espeak = false;
    std::string garder;
    for (; a < argc && argv[a][0] == '-'; ++a) {
        const std::string o = argv[a];
        if (o == "--espeak") espeak = true;
        else if (o == "--garder" && a + 1 < argc) garder = argv[++a];
        else return usage();
    }
    if (argc - a < 5) return usage();
    const std::string dire = argv[a], transcription = argv[a + 1], sons = argv[a + 2], reserve = argv[a + 3];
    std::vector<std::string> voix(argv + a + 4, argv + argc);

    std::vector<voxcat::LigneTranscription> lignes;
    std::string erreur;
    if (!voxcat::lireTranscription(transcription, lignes, erreur)) {
        std::fprintf(stderr, "naturelle-bench: %s\n", erreur.c_str());
        return 1;
    }
    std::map<std::string, std::string> textes;
    for (const auto& l : lignes) textes[l.nom] = l.texte;
    std::vector<std::string> noms;
    std::ifstream f(reserve);
    for (std::string n; f >> n;)
        if (textes.count(n)) noms.push_back(n);
    if (noms.empty()) {
        std::fprintf(stderr, "naturelle-bench: no prompt of %s in %s\n", reserve.c_str(), transcription.c_str());
        return 1;
    }

    char modele[] = "/tmp/naturelle-bench-XXXXXX";
    if (!mkdtemp(modele)) return 1;
    const std::string tmp = modele;
    Ligne enregistrements;
    enregistrements.nom = "recordings";
    std::vector<Ligne> lignesVoix;
    for (const auto& v : voix) {
        std::string n = v;
        while (n.size() > 1 && n.back() == '/') n.pop_back();
        lignesVoix.emplace_back().nom = n.substr(n.find_last_of('/') + 1);
    }
    if (espeak) lignesVoix.emplace_back().nom = "espeak-ng -v fr";
    if (!garder.empty()) std::filesystem::create_directories(garder);

    std::printf("| prompt | s |");
    for (const auto& l : lignesVoix) std::printf(" %s MCD | ratio |", l.nom.c_str());
    std::printf("\n|---|---:|");
    for (std::size_t k = 0; k < lignesVoix.size(); ++k) std::printf("---:|---:|");
    std::printf("\n");
    for (const auto& nom : noms) {
        std::vector<float> ref;
        const std::string chemin = voxcat::trouverEnregistrement(sons, nom);
        if (chemin.empty() || !lire(chemin, ref)) {
            std::fprintf(stderr, "naturelle-bench: no recording %s, passed over\n", nom.c_str());
            continue;
        }
        coutures(ref, enregistrements.c);
        std::printf("| %s | %.2f |", nom.c_str(), ref.size() / 16000.0);
        std::ofstream(tmp + "/texte.txt") << textes[nom] << "\n";
        for (std::size_t k = 0; k < lignesVoix.size(); ++k) {
            const std::string sortie = tmp + "/essai.wav";
            std::string commande;
            if (k < voix.size())
                commande = "'" + dire + "' -v '" + voix[k] + "' -o " + sortie + " " + tmp + "/texte.txt";
            else
                commande = "espeak-ng -v fr -w " + sortie + " -f " + tmp + "/texte.txt";
            std::vector<float> essai;
            if (std::system(commande.c_str()) != 0 || !lire(sortie, essai)) {
                std::fprintf(stderr, "naturelle-bench: %s failed\n", commande.c_str());
                return 1;
            }
            const voxcat::DistanceMel d = voxcat::distanceMel(ref, 16000, essai, 16000);
            lignesVoix[k].mcd.push_back(d.mcd);
            lignesVoix[k].rapport.push_back(d.rapportDurees);
            coutures(essai, lignesVoix[k].c);
            std::printf(" %.1f | %.2f |", d.mcd, d.rapportDurees);
            if (k == 0 && !garder.empty()) {
                std::string n = nom;
                std::replace(n.begin(), n.end(), '/', '-');
                const auto remplacer = std::filesystem::copy_options::overwrite_existing;
                std::filesystem::copy_file(chemin, std::filesystem::path(garder) / (n + ".ref.wav"), remplacer);
                std::filesystem::copy_file(sortie, std::filesystem::path(garder) / (n + ".wav"), remplacer);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\n| sound | mean MCD | worst MCD | duration ratio | F0 steps > 2 st | level steps > 6 dB |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    imprimer(enregistrements);
    for (const auto& l : lignesVoix) imprimer(l);
    std::system(("rm -rf '" + tmp + "'").c_str());
    return 0;
}
