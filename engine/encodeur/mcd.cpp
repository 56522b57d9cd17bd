// SPDX-License-Identifier: GPL-3.0-or-later
// Mel-cepstral distortion between two sounds.
#include "mcd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <string>

#include "reechantillonnage.h"

namespace voxcat {

namespace {

constexpr int frequence = 16000;
constexpr int longueur = 400;  // 25 ms
constexpr int avance = 160;    // 10 ms
constexpr int points = 512;
constexpr int bandes = 26;
constexpr int coefficients = 12;  // c1..c12
constexpr double pi = 3.14159265358979323846;

std::vector<double> a16k(const std::vector<float>& x, int f) {
    std::vector<float> y;
    std::string erreur;
    if (!reechantillonner(x, f, frequence, y, erreur)) return {};
    return {y.begin(), y.end()};
}

// The median removed, then the frames of 20 ms at both ends that stay 40 dB
// under the loudest one cut.
std::vector<double> preparer(std::vector<double> x) {
    if (x.empty()) return x;
    std::vector<double> tri(x);
    const std::size_t m = tri.size() / 2;
    std::nth_element(tri.begin(), tri.begin() + m, tri.end());
    double mediane = tri[m];
    if (tri.size() % 2 == 0) mediane = (mediane + *std::max_element(tri.begin(), tri.begin() + m)) / 2;
    for (double& v : x) v -= mediane;
    constexpr std::size_t trame = 320;
    std::vector<double> rms;
    for (std::size_t i = 0; i + trame < x.size(); i += trame) {
        double s = 0;
        for (std::size_t k = 0; k < trame; ++k) s += x[i + k] * x[i + k];
        rms.push_back(std::sqrt(s / trame));
    }
    if (rms.empty()) return x;
    const double seuil = *std::max_element(rms.begin(), rms.end()) * 0.01;
    std::size_t premiere = rms.size(), derniere = 0;
    for (std::size_t i = 0; i < rms.size(); ++i)
        if (rms[i] > seuil) {
            premiere = std::min(premiere, i);
            derniere = i;
        }
    if (premiere == rms.size()) return x;
    return {x.begin() + premiere * trame, x.begin() + (derniere + 1) * trame};
}

void fft(std::array<std::complex<double>, points>& a) {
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

using Cepstre = std::array<double, coefficients>;

std::vector<Cepstre> cepstres(const std::vector<double>& x) {
    if (x.size() < static_cast<std::size_t>(longueur)) return {};
    std::vector<double> y(x.size());
    y[0] = x[0];
    for (std::size_t i = 1; i < x.size(); ++i) y[i] = x[i] - 0.97 * x[i - 1];

    // Triangular bands on the FFT bins, evenly spaced in mel.
    const auto mel = [](double f) { return 2595 * std::log10(1 + f / 700); };
    const auto hz = [](double m) { return 700 * (std::pow(10.0, m / 2595) - 1); };
    int bins[bandes + 2];
    for (int i = 0; i < bandes + 2; ++i) {
        const double m = mel(50) + (mel(7600) - mel(50)) * i / (bandes + 1);
        bins[i] = static_cast<int>(std::floor((points + 1) * hz(m) / frequence));
    }
    double fenetre[longueur];
    for (int k = 0; k < longueur; ++k) fenetre[k] = 0.54 - 0.46 * std::cos(2 * pi * k / (longueur - 1));

    const std::size_t nb = (y.size() - longueur) / avance + 1;
    std::vector<std::array<double, bandes>> energies(nb);
    double maximum = 0;
    std::array<std::complex<double>, points> a;
    for (std::size_t t = 0; t < nb; ++t) {
        a.fill(0);
        for (int k = 0; k < longueur; ++k) a[k] = y[t * avance + k] * fenetre[k];
        fft(a);
        for (int b = 1; b <= bandes; ++b) {
            const int g = bins[b - 1], c = bins[b], d = bins[b + 1];
            double s = 0;
            for (int k = g; k < c; ++k) s += std::norm(a[k]) * (k - g) / std::max(1, c - g);
            for (int k = c; k < d; ++k) s += std::norm(a[k]) * (d - k) / std::max(1, d - c);
            energies[t][b - 1] = s;
            maximum = std::max(maximum, s);
        }
    }
    // Hiss 50 dB under the loudest band is not speech.
    const double plancher = maximum * 1e-5;
    std::vector<Cepstre> c(nb);
    for (std::size_t t = 0; t < nb; ++t) {
        double l[bandes];
        for (int b = 0; b < bandes; ++b) l[b] = std::log(std::max(energies[t][b], plancher));
        for (int i = 1; i <= coefficients; ++i) {
            double s = 0;
            for (int b = 0; b < bandes; ++b) s += l[b] * std::cos(pi / bandes * (b + 0.5) * i);
            c[t][i - 1] = s * std::sqrt(2.0 / bandes);
        }
    }
    return c;
}

}  // namespace

DistanceMel distanceMel(const std::vector<float>& reference, int frequenceReference,
                        const std::vector<float>& essai, int frequenceEssai) {
    const std::vector<double> r = preparer(a16k(reference, frequenceReference));
    const std::vector<double> e = preparer(a16k(essai, frequenceEssai));
    DistanceMel resultat{std::numeric_limits<double>::quiet_NaN(),
                         r.empty() ? std::numeric_limits<double>::quiet_NaN()
                                   : static_cast<double>(e.size()) / r.size()};
    const auto a = cepstres(r), b = cepstres(e);
    if (a.empty() || b.empty()) return resultat;

    // Cumulated distance and path length, one row at a time; ties go to the
    // diagonal, then to the step along the reference. Past 20 s against 20 s,
    // the path is sought within 2 s of the diagonal, so that a recording of
    // ten minutes takes a second, not hours.
    const std::size_t n = a.size(), m = b.size();
    const bool bande = n * m > 4000000;
    constexpr std::size_t largeur = 200;
    auto debutRang = [&](std::size_t i) -> std::size_t {
        if (!bande) return 1;
        const std::size_t c = i * m / n;
        return c > largeur + 1 ? c - largeur : 1;
    };
    auto finRang = [&](std::size_t i) { return bande ? std::min(m, i * m / n + largeur) : m; };
    const double infini = std::numeric_limits<double>::infinity();
    std::vector<double> D(m + 1, infini), Dp(m + 1, infini);
    std::vector<double> L(m + 1, 0), Lp(m + 1, 0);
    D[0] = 0;
    std::size_t lo = 0, hi = 0, loAvant = 0, hiAvant = 0;  // the cells rows i - 1 and i - 2 set
    for (std::size_t i = 1; i <= n; ++i) {
        std::swap(D, Dp);
        std::swap(L, Lp);
        const std::size_t debut = debutRang(i), fin = finRang(i);
        // This buffer held row i - 2: what it set outside this row's band goes back to infinity.
        for (std::size_t j = loAvant; j <= hiAvant && j <= m; ++j)
            if (j < debut || j > fin) D[j] = infini;
        D[0] = infini;
        D[debut - 1] = infini;
        for (std::size_t j = debut; j <= fin; ++j) {
            double s = 0;
            for (int k = 0; k < coefficients; ++k) s += (a[i - 1][k] - b[j - 1][k]) * (a[i - 1][k] - b[j - 1][k]);
            double meilleur = Dp[j - 1], longueurChemin = Lp[j - 1];
            if (Dp[j] < meilleur) meilleur = Dp[j], longueurChemin = Lp[j];
            if (D[j - 1] < meilleur) meilleur = D[j - 1], longueurChemin = L[j - 1];
            D[j] = std::sqrt(s) + meilleur;
            L[j] = longueurChemin + 1;
        }
        if (fin < m) D[fin + 1] = infini;
        loAvant = lo;
        hiAvant = hi;
        lo = debut - 1;
        hi = std::min(m, fin + 1);
    }
    if (!std::isfinite(D[m])) return resultat;
    resultat.mcd = 10 / std::log(10.0) * std::sqrt(2.0) * D[m] / L[m];
    return resultat;
}

}  // namespace voxcat
