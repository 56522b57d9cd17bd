// SPDX-License-Identifier: GPL-3.0-or-later
// The short-time spectrum the measures share: FFT, Hamming frames, mel bands, cepstra.
#include "spectre.h"

#include <algorithm>
#include <cmath>

namespace voxcat {

namespace {
// Turns a sound into mel cepstra, frame by frame. cepstresMel pre-emphasises the samples,
// energiesMel windows and transforms each frame and sums its power into bands, and cepstre takes
// the floored logs of one frame at a time. Frames lie end to end in flat vectors, so a value sits
// at frame x width + index.
constexpr double pi = 3.14159265358979323846;
}

void fft(std::array<std::complex<double>, pointsSpectre>& a) {
    constexpr int points = pointsSpectre;
    // Bit-reversed order, which the in-place passes below need: j counts with its carry running
    // down from the top bit (i = 1, 2, 3 gives j = 256, 128, 384). Swapping only when i < j keeps
    // a pair from being swapped back.
    for (int i = 1, j = 0; i < points; ++i) {
        int bit = points >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (int n = 2; n <= points; n <<= 1) {
        const std::complex<double> pas = std::polar(1.0, -2 * pi / n);
        for (int i = 0; i < points; i += n) {
            std::complex<double> w = 1;
            for (int k = 0; k < n / 2; ++k, w *= pas) {
                const auto u = a[i + k], v = a[i + k + n / 2] * w;
                a[i + k] = u + v;
                a[i + k + n / 2] = u - v;
            }
        }
    }
}

std::vector<double> energiesMel(const std::vector<double>& x, int frequence, int longueur, int avance, int bandes,
                                double fMin, double fMax) {
    longueur = std::min(longueur, pointsSpectre);
    // Under two samples the window would divide by zero; a sound shorter than a frame would wrap
    // the unsigned frame count.
    if (longueur < 2 || avance < 1 || bandes < 1 || x.size() < static_cast<std::size_t>(longueur)) return {};
    const auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
    const auto hz = [](double m) { return 700 * (std::pow(10.0, m / 2595) - 1); };
    std::vector<int> bins(static_cast<std::size_t>(bandes) + 2);
    for (int i = 0; i < bandes + 2; ++i) {
        const double m = mel(fMin) + (mel(fMax) - mel(fMin)) * i / (bandes + 1);
        // 1000 Hz at 16 kHz gives 513 x 1000 / 16000 = 32.06, bin 32. The cap keeps the band
        // loops, which stop before their upper edge, inside a.
        bins[i] = std::min(pointsSpectre, static_cast<int>(std::floor((pointsSpectre + 1) * hz(m) / frequence)));
    }
    std::vector<double> fenetre(static_cast<std::size_t>(longueur));
    for (int k = 0; k < longueur; ++k) fenetre[k] = 0.54 - 0.46 * std::cos(2 * pi * k / (longueur - 1));

    const std::size_t trames = (x.size() - longueur) / avance + 1;
    std::vector<double> e(trames * bandes);
    std::array<std::complex<double>, pointsSpectre> a;
    for (std::size_t t = 0; t < trames; ++t) {
        // fft left the last frame's spectrum here; the samples past longueur must be zero again.
        a.fill(0);
        for (int k = 0; k < longueur; ++k) a[k] = x[t * avance + k] * fenetre[k];
        fft(a);
        for (int b = 1; b <= bandes; ++b) {
            const int g = bins[b - 1], c = bins[b], d = bins[b + 1];
            double s = 0;
            // With g = 10 and c = 14 the weights rise 0, 0.25, 0.5, 0.75, and the next loop starts
            // at 1 on c.
            for (int k = g; k < c; ++k) s += std::norm(a[k]) * (k - g) / std::max(1, c - g);
            for (int k = c; k < d; ++k) s += std::norm(a[k]) * (d - k) / std::max(1, d - c);
            e[t * bandes + b - 1] = s;
        }
    }
    return e;
}

void cepstre(const double* l, int bandes, int premier, int nombre, double* sortie) {
    for (int i = premier; i < premier + nombre; ++i) {
        double s = 0;
        for (int b = 0; b < bandes; ++b) s += l[b] * std::cos(pi / bandes * (b + 0.5) * i);
        sortie[i - premier] = s * std::sqrt(2.0 / bandes);
    }
}

std::vector<double> cepstresMel(const std::vector<double>& x, const AnalyseMel& a) {
    if (x.size() < static_cast<std::size_t>(std::max(2, a.longueur)) || a.bandes < 1 || a.nombre < 1) return {};
    std::vector<double> y(x.size());
    y[0] = x[0];
    for (std::size_t i = 1; i < x.size(); ++i) y[i] = x[i] - 0.97 * x[i - 1];
    const std::vector<double> e = energiesMel(y, a.frequence, a.longueur, a.avance, a.bandes, a.fMin, a.fMax);
    if (e.empty()) return {};
    // One floor for the whole sound, not per frame: 50 dB makes it the loudest energy x 1e-5. The
    // 1e-12 keeps the logarithm finite on pure silence.
    const double plancher = std::max(*std::max_element(e.begin(), e.end()) * std::pow(10.0, -a.plancher / 10), 1e-12);
    const std::size_t trames = e.size() / a.bandes;
    std::vector<double> c(trames * a.nombre), l(a.bandes);
    for (std::size_t t = 0; t < trames; ++t) {
        for (int b = 0; b < a.bandes; ++b) l[b] = std::log(std::max(e[t * a.bandes + b], plancher));
        cepstre(l.data(), a.bandes, a.premier, a.nombre, c.data() + t * a.nombre);
    }
    return c;
}

}  // namespace voxcat
