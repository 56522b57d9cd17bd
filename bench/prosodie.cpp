// SPDX-License-Identifier: GPL-3.0-or-later
// Prosody benchmark: question rises, pitch range and seams, speed, pitch and volume ratios, the stage's cost.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "diretexte.h"
#include "dossier.h"
#include "psola.h"

using namespace voxcat;

namespace {

// Yes/no questions in the word order of a statement, each said both ways.
const char* const pairesQuestion[] = {
    "Tu viens ce soir", "Il fait beau aujourd'hui", "Vous avez fini votre travail", "Elle arrive demain matin",
    "Le train part à midi", "Tu as vu mes clés", "On mange au restaurant ce soir", "Les enfants dorment déjà",
};

struct Son {
    std::vector<float> x;
    double taux = 44100;
};

Son depuis(const std::vector<std::int16_t>& s) {
    Son son;
    son.x.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) son.x[i] = s[i] / 32768.f;
    return son;
}

Son dire(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r) {
    std::vector<std::int16_t> s;
    std::string erreur;
    if (!direTexte(voix, texte, r, s, erreur)) {
        std::fprintf(stderr, "prosodie-bench: %s\n", erreur.c_str());
        std::exit(1);
    }
    return depuis(s);
}

// espeak-ng's own reading, through its program.
Son espeak(const std::string& texte) {
    char modele[] = "/tmp/prosodie-bench.XXXXXX";
    const int fd = mkstemp(modele);
    if (fd < 0) std::exit(1);
    close(fd);
    const std::string fichier = modele;
    std::string cmd = "espeak-ng -v fr -w '" + fichier + "' '";
    for (char c : texte) cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd += "'";
    Son son;
    if (std::system(cmd.c_str()) == 0) {
        SF_INFO info{};
        if (SNDFILE* f = sf_open(fichier.c_str(), SFM_READ, &info)) {
            son.x.resize(static_cast<std::size_t>(info.frames));
            sf_readf_float(f, son.x.data(), info.frames);
            son.taux = info.samplerate;
            sf_close(f);
        }
    }
    unlink(fichier.c_str());
    return son;
}

std::vector<double> demiTons(const Son& s) {
    const SuiviF0 suivi = suivreF0(s.x.data(), s.x.size(), s.taux);
    std::vector<double> st;
    for (float f : suivi.f0) st.push_back(f > 0 ? 12 * std::log2(f / 100.0) : NAN);
    return st;
}

double mediane(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// The voiced frames of s in semitones, octave slips of the tracker left
// out: a frame more than 9 semitones off the voiced frame just before it (no
// voice moves that far in 10 ms), then those beyond 0.6 to 1.6 times the
// median F0.
std::vector<double> voisees(const Son& s) {
    std::vector<double> st;
    bool suite = false;
    for (double x : demiTons(s)) {
        const bool saut = suite && !st.empty() && std::fabs(x - st.back()) > 9;
        suite = !std::isnan(x);
        if (suite && !saut) st.push_back(x);
    }
    const double m = mediane(st), bas = m + 12 * std::log2(0.6), haut = m + 12 * std::log2(1.6);
    st.erase(std::remove_if(st.begin(), st.end(), [&](double x) { return x <= bas || x >= haut; }), st.end());
    return st;
}

// The pitch of a sentence's very end: the median of its last 3 voiced frames.
double finDePhrase(const Son& s) {
    const std::vector<double> st = voisees(s);
    return mediane(std::vector<double>(st.end() - std::min<long>(3, static_cast<long>(st.size())), st.end()));
}

// How far a sentence's end rises: its very end over the lowest of its last
// 12 voiced frames (120 ms). A rise that peaks before the end and falls back,
// or an end left low, counts for what is heard last.
double montee(const Son& s) {
    const std::vector<double> st = voisees(s);
    if (st.size() < 12) return NAN;
    return finDePhrase(s) - *std::min_element(st.end() - 12, st.end());
}

// Standard deviation of F0 in semitones, and the share of steps over 2
// semitones between adjacent voiced frames.
void etendue(const Son& s, double& ecartType, int& sauts, int& paires) {
    const std::vector<double> st = demiTons(s);
    double somme = 0, carres = 0;
    int n = 0;
    for (std::size_t i = 0; i < st.size(); ++i) {
        if (std::isnan(st[i])) continue;
        somme += st[i], carres += st[i] * st[i], ++n;
        if (i > 0 && !std::isnan(st[i - 1])) {
            ++paires;
            if (std::fabs(st[i] - st[i - 1]) > 2) ++sauts;
        }
    }
    ecartType = n > 1 ? std::sqrt(std::max(0.0, carres / n - (somme / n) * (somme / n))) : 0;
}

double rms(const Son& s) {
    double e = 0;
    for (float v : s.x) e += double(v) * v;
    return s.x.empty() ? 0 : std::sqrt(e / s.x.size());
}

// CPU seconds of this process: what the work costs on one core, whatever
// else the shared machine runs meanwhile.
double tempsProcesseur() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Median and least CPU seconds of the runs: on a shared virtual machine the
// kernel's page faults swing widely, and the least run is the work itself.
struct Temps {
    double mediane, min;
};

Temps secondes(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r, int essais) {
    std::vector<double> t;
    for (int k = 0; k < essais; ++k) {
        std::vector<std::int16_t> s;
        std::string erreur;
        const double debut = tempsProcesseur();
        direTexte(voix, texte, r, s, erreur);
        t.push_back(tempsProcesseur() - debut);
    }
    return {mediane(t), *std::min_element(t.begin(), t.end())};
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string dossier = voixParDefaut(), phrases = "bench/phrases.txt";
    int essais = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-v") && i + 1 < argc) dossier = trouverVoix(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) essais = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--phrases") && i + 1 < argc) phrases = argv[++i];
        else {
            std::fputs("usage: prosodie-bench [-v VOIX] [--runs N] [--phrases FICHIER]\n", stderr);
            return 2;
        }
    }
    VoixEnMemoire voix;
    Faute faute;
    if (!voix.charger(dossier, faute)) {
        std::fprintf(stderr, "prosodie-bench: %s", messageFaute(faute).c_str());
        return 1;
    }
    std::printf("voice: %s\n\n", dossier.c_str());

    // 1. Questions in statement order against the same words as a statement.
    const Reglages normal;
    int nous = 0, lui = 0, chutes = 0;
    std::printf("| sentence | voxcat: question's rise - statement's, st | espeak-ng: question's rise - statement's, st | "
                "voxcat: statement's end - its median, st |\n|---|---:|---:|---:|\n");
    for (const char* p : pairesQuestion) {
        const std::string q = std::string(p) + " ?", a = std::string(p) + ".";
        const double ecart = montee(dire(voix, q, normal)) - montee(dire(voix, a, normal));
        const double ecartEspeak = montee(espeak(q)) - montee(espeak(a));
        nous += ecart >= 2;
        lui += ecartEspeak >= 2;
        // A statement ends falling: its end lies under its own median.
        const Son s = dire(voix, a, normal);
        const double chute = finDePhrase(s) - mediane(demiTons(s));
        chutes += chute < 0;
        std::printf("| %s ? | %+.1f | %+.1f | %+.1f |\n", p, ecart, ecartEspeak, chute);
    }
    const int nb = sizeof pairesQuestion / sizeof *pairesQuestion;
    std::printf("\nquestions rising >= 2 st above the statement: voxcat %d of %d, espeak-ng %d of %d (target >= 7)\n",
                nous, nb, lui, nb);
    std::printf("statements ending under their median F0: %d of %d\n\n", chutes, nb);

    // 2. Pitch range and seams on ordinary prose, one line at a time.
    std::ifstream f(phrases);
    std::vector<std::string> lignes;
    for (std::string l; std::getline(f, l);)
        if (!l.empty()) lignes.push_back(l);
    if (lignes.empty()) {
        std::fprintf(stderr, "prosodie-bench: no sentences in %s\n", phrases.c_str());
        return 1;
    }
    Reglages monotone;
    monotone.monotone = true;
    std::vector<double> sdNous, sdMono, sdEspeak;
    int sauts = 0, paires = 0, sautsMono = 0, pairesMono = 0, sautsE = 0, pairesE = 0;
    for (const std::string& l : lignes) {
        double e;
        etendue(dire(voix, l, normal), e, sauts, paires);
        sdNous.push_back(e);
        etendue(dire(voix, l, monotone), e, sautsMono, pairesMono);
        sdMono.push_back(e);
        etendue(espeak(l), e, sautsE, pairesE);
        sdEspeak.push_back(e);
    }
    std::printf("F0 standard deviation within a sentence, median over %zu lines of %s (target >= 3.0):\n",
                lignes.size(), phrases.c_str());
    std::printf("  voxcat %.2f st (--monotone %.2f), espeak-ng %.2f\n", mediane(sdNous), mediane(sdMono),
                mediane(sdEspeak));
    std::printf("F0 steps > 2 st between adjacent voiced 10 ms frames (target <= 2.5 %%):\n");
    std::printf("  voxcat %.2f %% (%d of %d), --monotone %.2f %%, espeak-ng %.2f %%\n\n", 100.0 * sauts / paires,
                sauts, paires, 100.0 * sautsMono / pairesMono, 100.0 * sautsE / pairesE);

    // 3. Speed, pitch and volume against the same text at 1.
    std::string texte;
    for (const std::string& l : lignes) texte += l + "\n";
    const Son base = dire(voix, texte, monotone);
    auto avec = [&](double vitesse, double hauteur, double volume) {
        Reglages r = monotone;
        r.vitesse = vitesse, r.hauteur = hauteur, r.volume = volume;
        return dire(voix, texte, r);
    };
    const double n0 = static_cast<double>(base.x.size());
    std::printf("on all %zu lines at once (%.1f s of speech at 1, --monotone):\n", lignes.size(), n0 / 44100);
    std::printf("  --vitesse 2: duration x %.3f (target 0.50 +- 0.03)\n", avec(2, 1, 1).x.size() / n0);
    std::printf("  --vitesse 0.5: duration x %.3f (target 2.0 +- 0.1)\n", avec(0.5, 1, 1).x.size() / n0);
    std::printf("  --vitesse 3: duration x %.3f, --vitesse 4: x %.3f\n", avec(3, 1, 1).x.size() / n0,
                avec(4, 1, 1).x.size() / n0);
    const double h = std::exp2((mediane(demiTons(avec(1, 1.5, 1))) - mediane(demiTons(base))) / 12);
    std::printf("  --hauteur 1.5: median F0 x %.3f (target 1.5 +- 0.05)\n", h);
    std::printf("  --volume 0.5: RMS x %.3f (target 0.50 +- 5 %%)\n\n", rms(avec(1, 1, 0.5)) / rms(base));

    // 4. The stage's cost: the whole path less the same path with the stage off.
    Reglages rapide = monotone, lesDeux = normal;
    rapide.vitesse = lesDeux.vitesse = 2.5;
    const Temps t0 = secondes(voix, texte, monotone, essais);
    const Temps t1 = secondes(voix, texte, normal, essais);
    const Temps t2 = secondes(voix, texte, rapide, essais);
    const Temps t3 = secondes(voix, texte, lesDeux, essais);
    const double parole = n0 / 44100;
    auto ms = [&](const Temps& t, bool min) { return 1000 * ((min ? t.min - t0.min : t.mediane - t0.mediane)) / parole; };
    std::printf("stage cost in CPU ms per second of speech over %d runs, median (least) (target <= 5):\n", essais);
    std::printf("  intonation: %.2f (%.2f); --vitesse 2.5 alone (libsonic): %.2f (%.2f); both: %.2f (%.2f)\n",
                ms(t1, false), ms(t1, true), ms(t2, false), ms(t2, true), ms(t3, false), ms(t3, true));
    std::printf("  (text to samples with the stage off: %.2f)\n", 1000 * t0.mediane / parole);
    return 0;
}
