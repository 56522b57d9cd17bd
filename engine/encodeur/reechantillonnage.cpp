// SPDX-License-Identifier: GPL-3.0-or-later
// Sound brought from one sampling rate to another: through libsamplerate, or by our own polyphase filter.
#include "reechantillonnage.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>

namespace voxcat {

bool reechantillonner(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie, std::string& erreur) {
    if (de == vers || x.empty()) {
        sortie = x;
        return true;
    }
    const double rapport = static_cast<double>(vers) / de;
    // Room for every frame the ratio gives, and a few the filter's tail may add.
    std::vector<float> s(static_cast<std::size_t>(x.size() * rapport) + 16);
    SRC_DATA d{};
    d.data_in = x.data();
    d.input_frames = static_cast<long>(x.size());
    d.data_out = s.data();
    d.output_frames = static_cast<long>(s.size());
    d.src_ratio = rapport;
    const int e = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1);
    if (e != 0) {
        erreur = src_strerror(e);
        return false;
    }
    s.resize(static_cast<std::size_t>(d.output_frames_gen));
    sortie.swap(s);
    return true;
}

namespace {

// The filter of one ratio vers/de = L/M (reduced): L phases of tapsParPhase
// taps each. Output q of every run of L outputs (which takes M inputs) has
// phase q x M mod L and lies decalages[q] inputs into the run: the phases are
// laid in that order, so that the outputs walk through them one by one.
struct Polyphase {
    int l = 0, m = 0;
    std::vector<float> taps;  // output by output of a run, each laid for the input samples in increasing order
    std::vector<std::uint32_t> decalages;
};

// Made for speech coded with a 7 kHz band at 16 kHz (G.722, the natural
// voice's recordings): flat within 0.04 dB to 0.4375 of the input rate
// (7 kHz), -6 dB at 0.48 (7.7 kHz), 77 dB down from 0.53 (8.5 kHz), so that
// the coding's noise between 7 and 8 kHz, 30 dB under the speech, leaves
// no image above 8.5 kHz that the band's low-pass used to take away. A
// filter flat to 0.47 needed 80 taps.
constexpr int tapsParPhase = 48;   // input samples each output sample weighs, a multiple of voies
constexpr double kaiserBeta = 7.5; // with these taps, the deepest stopband from 0.53
constexpr double coupure = 0.48;   // cycles per input sample: the -6 dB point
constexpr int maxPhases = 1024;
constexpr int voies = 8;           // sums kept apart, in one vector of eight (two of four without AVX)
static_assert(tapsParPhase % voies == 0 && voies == 8);
typedef float Huit __attribute__((vector_size(32)));
typedef float Quatre __attribute__((vector_size(16)));

// The zeroth-order modified Bessel function, by its series.
double besselI0(double x) {
    double s = 1, terme = 1;
    for (int k = 1; k < 50; ++k) {
        terme *= (x / (2 * k)) * (x / (2 * k));
        s += terme;
        if (terme < 1e-17 * s) break;
    }
    return s;
}

Polyphase calculer(int l, int m) {
    Polyphase f{l, m, std::vector<float>(static_cast<std::size_t>(l) * tapsParPhase), std::vector<std::uint32_t>(l)};
    const double demi = tapsParPhase / 2.0;
    const double i0Beta = besselI0(kaiserBeta);
    // The taps of every phase before their sums: the sinc and the window are
    // even, so phase l - p at tap T - 1 - k, whose time is the opposite of
    // phase p's at tap k to the bit, takes its value (half the phases
    // computed, the same taps).
    const auto temps = [&](int phase, int k) { return static_cast<double>(phase) / l + demi - 1 - k; };
    std::vector<double> valeurs(static_cast<std::size_t>(l) * tapsParPhase);
    for (int phase = 0; phase < l; ++phase) {
        // Output at input time i + phase / l weighs inputs i - T/2 + 1 ... i + T/2.
        double* h = &valeurs[static_cast<std::size_t>(phase) * tapsParPhase];
        const int miroir = l - phase;
        double somme = 0;
        for (int k = 0; k < tapsParPhase; ++k) {
            const double d = temps(phase, k);  // time from the input sample to the output
            const int k2 = tapsParPhase - 1 - k;
            if (miroir < phase && temps(miroir, k2) == -d) {
                h[k] = valeurs[static_cast<std::size_t>(miroir) * tapsParPhase + k2];
            } else {
                const double x = 2 * coupure * d;
                const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
                const double r = d / demi;
                const double w = r * r < 1 ? besselI0(kaiserBeta * std::sqrt(1 - r * r)) / i0Beta : 0;
                h[k] = sinc * w;
            }
            somme += h[k];
        }
        // Each phase passes DC at exactly 1: no ripple at the output rate's period.
        for (int k = 0; k < tapsParPhase; ++k)
            f.taps[static_cast<std::size_t>(phase) * tapsParPhase + k] = static_cast<float>(h[k] / somme);
    }
    // Laid again in the order the outputs of a run take them.
    std::vector<float> parPhase = f.taps;
    for (int q = 0; q < l; ++q) {
        const long long pos = static_cast<long long>(q) * m;
        f.decalages[q] = static_cast<std::uint32_t>(pos / l);
        std::copy_n(parPhase.begin() + (pos % l) * tapsParPhase, tapsParPhase, f.taps.begin() + q * tapsParPhase);
    }
    return f;
}

// Computed once per ratio, shared by every thread.
std::shared_ptr<const Polyphase> filtre(int l, int m) {
    static std::mutex verrou;
    static std::map<std::pair<int, int>, std::shared_ptr<const Polyphase>> faits;
    std::lock_guard<std::mutex> garde(verrou);
    auto& f = faits[{l, m}];
    if (!f) f = std::make_shared<const Polyphase>(calculer(l, m));
    return f;
}

// One output sample: the taps h against the inputs e, each of the voies sums
// taking every voies-th product, then the sums added as
// ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), the halves of the vector first.
inline float produit(const float* h, const float* e) {
    Huit a, b, s;
    std::memcpy(&a, h, sizeof a);
    std::memcpy(&b, e, sizeof b);
    s = a * b;
    for (int k = voies; k < tapsParPhase; k += voies) {
        std::memcpy(&a, h + k, sizeof a);
        std::memcpy(&b, e + k, sizeof b);
        s += a * b;
    }
    Quatre bas, haut;
    std::memcpy(&bas, &s, sizeof bas);
    std::memcpy(&haut, reinterpret_cast<const char*>(&s) + sizeof bas, sizeof haut);
    const Quatre q = bas + haut;
    return (q[0] + q[2]) + (q[1] + q[3]);
}

// The outputs of x through filter f. On a processor with AVX2 the eight
// sums lie in one vector, half the instructions, each lane adding the same
// products in the same order: the same samples to the bit (no FMA, which
// would round otherwise).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void filtrer(const Polyphase& f, const std::vector<float>& x, std::vector<float>& sortie) {
    constexpr std::size_t t = tapsParPhase, avant = t / 2 - 1;  // inputs weighed before the output's time
    const std::size_t n = sortie.size(), nx = x.size(), l = static_cast<std::size_t>(f.l);
    const float* const entree = x.data();
    const float* const taps = f.taps.data();
    const std::uint32_t* const decalages = f.decalages.data();
    float* const vers = sortie.data();
    // Outputs whose inputs all lie in x go straight from it; the few at the
    // edges from a copy of theirs with silence around it.
    float bord[t];
    std::size_t run = 0, q = 0;  // the run of l outputs, and the output in it
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = run + decalages[q];  // the input sample at or before the output's time
        const float* h = taps + q * t;
        if (i >= avant && i + t - avant <= nx) {
            vers[j] = produit(h, entree + i - avant);
        } else {
            for (std::size_t k = 0; k < t; ++k) {
                const std::size_t e = i + k;  // input i - avant + k, offset by avant
                bord[k] = e >= avant && e - avant < nx ? entree[e - avant] : 0.0f;
            }
            vers[j] = produit(h, bord);
        }
        if (++q == l) q = 0, run += static_cast<std::size_t>(f.m);
    }
}

}  // namespace

bool reechantillonnerPolyphase(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie,
                               std::string& erreur) {
    if (de <= 0 || vers <= 0) {
        erreur = "fréquences d'échantillonnage invalides";
        return false;
    }
    const int g = std::gcd(de, vers);
    const int l = vers / g, m = de / g;
    if (de == vers || x.empty() || vers < de || l > maxPhases) return reechantillonner(x, de, vers, sortie, erreur);
    if (&sortie == &x) {
        std::vector<float> y;
        const bool ok = reechantillonnerPolyphase(x, de, vers, y, erreur);
        sortie.swap(y);
        return ok;
    }
    const std::shared_ptr<const Polyphase> f = filtre(l, m);
    sortie.resize((x.size() * static_cast<std::size_t>(l) + static_cast<std::size_t>(m) - 1) / static_cast<std::size_t>(m));
    filtrer(*f, x, sortie);
    return true;
}

}  // namespace voxcat
