// SPDX-License-Identifier: GPL-3.0-or-later
// Sound brought from one sampling rate to another: through libsamplerate, or by our own polyphase filter.
#include "reechantillonnage.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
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

// The filter of one ratio vers/de = L/M (reduced): L phases of tapsParPhase taps each.
struct Polyphase {
    int l = 0, m = 0;
    std::vector<float> taps;  // phase by phase, each laid for the input samples in increasing order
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
constexpr int voies = 8;           // sums kept apart, which the compiler lays in two vectors
static_assert(tapsParPhase % voies == 0 && voies == 8);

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
    Polyphase f{l, m, std::vector<float>(static_cast<std::size_t>(l) * tapsParPhase)};
    const double demi = tapsParPhase / 2.0;
    const double i0Beta = besselI0(kaiserBeta);
    for (int phase = 0; phase < l; ++phase) {
        // Output at input time i + phase / l weighs inputs i - T/2 + 1 ... i + T/2.
        std::vector<double> h(tapsParPhase);
        double somme = 0;
        for (int k = 0; k < tapsParPhase; ++k) {
            const double d = static_cast<double>(phase) / l + demi - 1 - k;  // time from the input sample to the output
            const double x = 2 * coupure * d;
            const double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            const double r = d / demi;
            const double w = r * r < 1 ? besselI0(kaiserBeta * std::sqrt(1 - r * r)) / i0Beta : 0;
            h[k] = sinc * w;
            somme += h[k];
        }
        // Each phase passes DC at exactly 1: no ripple at the output rate's period.
        for (int k = 0; k < tapsParPhase; ++k)
            f.taps[static_cast<std::size_t>(phase) * tapsParPhase + k] = static_cast<float>(h[k] / somme);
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

// One output sample: the taps h against the inputs e, each sum taking every
// voies-th product, the compiler's vectors with no test inside.
inline float produit(const float* h, const float* e) {
    float s[voies] = {};
    for (int k = 0; k < tapsParPhase; k += voies)
        for (int q = 0; q < voies; ++q) s[q] += h[k + q] * e[k + q];
    // Added in registers, lane by lane: a sum left through memory would wait on its own store.
    return ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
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
    constexpr std::size_t t = tapsParPhase, avant = t / 2 - 1;  // inputs weighed before the output's time
    const std::size_t n = (x.size() * static_cast<std::size_t>(l) + static_cast<std::size_t>(m) - 1) / static_cast<std::size_t>(m);
    sortie.resize(n);
    // Outputs whose inputs all lie in x go straight from it; the few at the
    // edges from a copy of theirs with silence around it.
    float bord[t];
    std::size_t i = 0;  // the input sample at or before the output's time
    int phase = 0;      // the output's time past it, in 1/l of a sample
    for (std::size_t j = 0; j < n; ++j) {
        const float* h = f->taps.data() + static_cast<std::size_t>(phase) * t;
        if (i >= avant && i + t - avant <= x.size()) {
            sortie[j] = produit(h, x.data() + i - avant);
        } else {
            for (std::size_t k = 0; k < t; ++k) {
                const std::size_t e = i + k;  // input i - avant + k, offset by avant
                bord[k] = e >= avant && e - avant < x.size() ? x[e - avant] : 0.0f;
            }
            sortie[j] = produit(h, bord);
        }
        phase += m;
        while (phase >= l) phase -= l, ++i;
    }
    return true;
}

}  // namespace voxcat
