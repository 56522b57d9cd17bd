// SPDX-License-Identifier: GPL-3.0-or-later
// Mel-cepstral distortion between two sounds.
#include "mcd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "reechantillonnage.h"
#include "spectre.h"

namespace voxcat {

namespace {

constexpr int frequence = 16000;
constexpr int coefficients = 12;  // c1..c12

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

using Cepstre = std::array<double, coefficients>;

std::vector<Cepstre> cepstres(const std::vector<double>& x) {
    // 25 ms frames every 10 ms, 26 bands from 50 to 7600 Hz; hiss 50 dB under
    // the loudest band is not speech.
    const std::vector<double> plat = cepstresMel(x, AnalyseMel{});
    std::vector<Cepstre> c(plat.size() / coefficients);
    for (std::size_t t = 0; t < c.size(); ++t)
        std::copy(plat.begin() + t * coefficients, plat.begin() + (t + 1) * coefficients, c[t].begin());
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
