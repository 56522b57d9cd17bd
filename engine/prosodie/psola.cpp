// SPDX-License-Identifier: GPL-3.0-or-later
// F0 tracking, period marks and TD-PSOLA on a voice's own periods.
#include "psola.h"

#include <algorithm>
#include <cmath>

namespace voxcat {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double seuilYin = 0.2;      // first dip of the normalised difference under this: the period
constexpr double seuilVoise = 0.35;   // the best dip above this: no period, unvoiced
constexpr double planchedB = 40;      // frames more than this under the loudest are unvoiced
constexpr double grainSourd = 0.005;  // seconds: spacing of the grains of unvoiced stretches
constexpr int tailleFenetre = 1024;   // steps of the window table

// The signal brought near 6 kHz by averaging q samples: enough below the
// F0 range's harmonics that matter to the difference function, and 50 times
// cheaper to search at 44.1 kHz.
std::vector<float> reduire(const float* x, std::size_t n, int q) {
    std::vector<float> y(n / q);
    for (std::size_t k = 0; k < y.size(); ++k) {
        float s = 0;
        for (int j = 0; j < q; ++j) s += x[k * q + j];
        y[k] = s / q;
    }
    return y;
}

float median3(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

SuiviF0 suivreF0(const float* x, std::size_t n, double taux) {
    SuiviF0 s;
    s.taux = taux;
    const int q = std::max(1, static_cast<int>(taux / 6000));
    const std::vector<float> y = reduire(x, n, q);
    const double r = taux / q;
    const int tauMin = std::max(2, static_cast<int>(r / f0Max));
    const int tauMax = static_cast<int>(std::ceil(r / f0Min));
    const int w = static_cast<int>(std::lround(0.03 * r));
    const double pas = s.pas * r;
    const std::size_t nbTrames = static_cast<std::size_t>(std::ceil(n / (s.pas * taux)));
    s.f0.assign(nbTrames, 0.f);
    if (y.size() < static_cast<std::size_t>(w + tauMax)) return s;

    std::vector<double> energie(nbTrames, 0.0);
    std::vector<double> d(tauMax + 1);
    std::vector<float> brut(nbTrames, 0.f);
    for (std::size_t i = 0; i < nbTrames; ++i) {
        // The window and its lagged copy, centred on the frame.
        long debut = std::lround(i * pas) - (w + tauMax) / 2;
        debut = std::clamp(debut, 0L, static_cast<long>(y.size()) - w - tauMax);
        const float* a = y.data() + debut;
        double e = 0;
        for (int j = 0; j < w; ++j) e += double(a[j]) * a[j];
        energie[i] = e / w;
        if (e <= 0) continue;
        double cumul = 0;
        int choisi = -1;
        double meilleur = 1e9;
        int meilleurTau = -1;
        std::vector<double> dn(tauMax + 2, 1.0);
        for (int tau = 1; tau <= tauMax; ++tau) {
            // Eight sums side by side, which the compiler keeps in one vector register.
            float part[8] = {};
            const float* b = a + tau;
            int j = 0;
            for (; j + 8 <= w; j += 8)
                for (int u = 0; u < 8; ++u) {
                    const float diff = a[j + u] - b[j + u];
                    part[u] += diff * diff;
                }
            float acc = ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
            for (; j < w; ++j) acc += (a[j] - b[j]) * (a[j] - b[j]);
            d[tau] = acc;
            cumul += acc;
            dn[tau] = cumul > 0 ? acc * tau / cumul : 1.0;
        }
        for (int tau = tauMin; tau <= tauMax; ++tau) {
            if (dn[tau] < meilleur) meilleur = dn[tau], meilleurTau = tau;
            if (choisi < 0 && dn[tau] < seuilYin) {
                int t = tau;
                while (t + 1 <= tauMax && dn[t + 1] < dn[t]) ++t;
                choisi = t;
            }
        }
        if (choisi < 0) {
            if (meilleur > seuilVoise) continue;
            choisi = meilleurTau;
        }
        // The dip's bottom between samples, by the parabola through three points.
        double t = choisi;
        if (choisi > 1 && choisi < tauMax) {
            const double g = dn[choisi - 1], m = dn[choisi], h = dn[choisi + 1];
            const double den = g - 2 * m + h;
            if (den > 0) t += std::clamp(0.5 * (g - h) / den, -0.5, 0.5);
        }
        brut[i] = static_cast<float>(r / t);
    }
    double plusFort = 0;
    for (double e : energie) plusFort = std::max(plusFort, e);
    const double plancher = plusFort * std::pow(10.0, -planchedB / 10);
    for (std::size_t i = 0; i < nbTrames; ++i)
        if (energie[i] < plancher) brut[i] = 0;

    // Voicing shorter than 30 ms is noise that happens to repeat itself
    // (a hiss, a click), not a vowel.
    for (std::size_t i = 0; i < nbTrames;) {
        if (brut[i] <= 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < nbTrames && brut[j] > 0) ++j;
        if (j - i < 3) std::fill(brut.begin() + i, brut.begin() + j, 0.f);
        i = j;
    }
    // A frame an octave off both neighbours is a slip: the median of three
    // among voiced frames mends it.
    for (std::size_t i = 0; i < nbTrames; ++i) {
        const float f = brut[i];
        if (f <= 0) continue;
        const bool avant = i > 0 && brut[i - 1] > 0, apres = i + 1 < nbTrames && brut[i + 1] > 0;
        if (!avant && !apres) continue;
        s.f0[i] = avant && apres ? median3(brut[i - 1], f, brut[i + 1]) : f;
    }
    // Several frames in a row an octave off (at an onset, where the window
    // is half silence) are brought back to the octave of their stretch's median.
    for (std::size_t i = 0; i < nbTrames;) {
        if (s.f0[i] <= 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < nbTrames && s.f0[j] > 0) ++j;
        std::vector<float> tri(s.f0.begin() + i, s.f0.begin() + j);
        std::nth_element(tri.begin(), tri.begin() + tri.size() / 2, tri.end());
        const float med = tri[tri.size() / 2];
        for (std::size_t k = i; k < j; ++k) {
            const double octaves = std::log2(s.f0[k] / med);
            if (std::fabs(octaves) > 0.75 && std::fabs(octaves - std::round(octaves)) < 0.25)
                s.f0[k] = static_cast<float>(s.f0[k] * std::exp2(-std::round(octaves)));
        }
        i = j;
    }
    // At the edge of a voiced stretch the median cannot help: a frame more
    // than half an octave off its one neighbour is dropped.
    for (std::size_t i = 0; i < nbTrames; ++i) {
        if (s.f0[i] <= 0) continue;
        const bool avant = i > 0 && s.f0[i - 1] > 0, apres = i + 1 < nbTrames && s.f0[i + 1] > 0;
        if (avant == apres) continue;
        const float voisin = avant ? s.f0[i - 1] : s.f0[i + 1];
        if (std::fabs(std::log2(s.f0[i] / voisin)) > 0.5) s.f0[i] = 0;
    }
    return s;
}

std::vector<std::size_t> marquerPeriodes(const float* x, std::size_t n, double taux, const SuiviF0& suivi) {
    std::vector<std::size_t> marques;
    const std::size_t nb = suivi.f0.size();
    const double parTrame = suivi.pas * taux;
    // The F0 at sample t, between the centres of voiced frames.
    auto periode = [&](double t) {
        const double u = t / parTrame;
        std::size_t i = static_cast<std::size_t>(std::max(0.0, std::floor(u)));
        if (i >= nb) i = nb - 1;
        const std::size_t j = std::min(i + 1, nb - 1);
        const float a = suivi.f0[i], b = suivi.f0[j];
        const double f = a > 0 && b > 0 ? a + (b - a) * std::clamp(u - i, 0.0, 1.0) : std::max(a, b);
        return taux / std::clamp(f, f0Min, f0Max);
    };
    for (std::size_t i = 0; i < nb;) {
        if (suivi.f0[i] <= 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < nb && suivi.f0[j + 1] > 0) ++j;
        // The stretch reaches a frame past its voiced frames on either side:
        // a frame's window straddles the edge of voicing, and periods left
        // out there would keep their pitch next to changed ones.
        const std::size_t a = static_cast<std::size_t>(std::max(0.0, (i - 1.0) * parTrame));
        const std::size_t b = std::min(n, static_cast<std::size_t>((j + 1.0) * parTrame));
        i = j + 1;
        if (b <= a + 1) continue;
        float haut = 0, bas = 0;
        for (std::size_t k = a; k < b; ++k) haut = std::max(haut, x[k]), bas = std::min(bas, x[k]);
        const float signe = haut >= -bas ? 1.f : -1.f;
        // Where the peaks fade under a tenth of the stretch's loudest, the
        // voice has stopped: no marks there.
        const float faible = 0.1f * std::max(haut, -bas);
        auto pic = [&](std::size_t de, std::size_t jusque) {
            std::size_t m = de;
            for (std::size_t k = de; k < jusque; ++k)
                if (signe * x[k] > signe * x[m]) m = k;
            return m;
        };
        // The strongest peak of the stretch's middle period anchors it; the
        // marks go from there period by period, forward and back.
        const std::size_t milieu = (a + b) / 2;
        std::vector<std::size_t> arriere, avant;
        std::size_t m = pic(milieu, std::min(b, milieu + static_cast<std::size_t>(periode(milieu))));
        avant.push_back(m);
        for (;;) {
            const double t = periode(m);
            const double attendu = m + t;
            if (attendu >= b) break;
            const std::size_t de = static_cast<std::size_t>(std::max(attendu - 0.2 * t, m + 1.0));
            const std::size_t jusque = std::min(b, static_cast<std::size_t>(attendu + 0.2 * t) + 1);
            if (de >= jusque) break;
            m = pic(de, jusque);
            if (signe * x[m] < faible) break;
            avant.push_back(m);
        }
        m = avant.front();
        for (;;) {
            const double t = periode(m);
            const double attendu = m - t;
            if (attendu < a) break;
            const std::size_t de = static_cast<std::size_t>(std::max(attendu - 0.2 * t, double(a)));
            const std::size_t jusque = std::min(m, static_cast<std::size_t>(attendu + 0.2 * t) + 1);
            if (de >= jusque) break;
            m = pic(de, jusque);
            if (signe * x[m] < faible) break;
            arriere.push_back(m);
        }
        // A stretch that comes closer than ecartVoise to the one before joins
        // it: its marks start one period after the last one.
        std::reverse(arriere.begin(), arriere.end());
        arriere.insert(arriere.end(), avant.begin(), avant.end());
        for (std::size_t k : arriere) {
            if (!marques.empty() && k < marques.back() + 0.8 * periode(k)) continue;
            marques.push_back(k);
        }
    }
    return marques;
}

std::vector<std::size_t> marquerPeriodes(const float* x, std::size_t n, double taux) {
    return marquerPeriodes(x, n, taux, suivreF0(x, n, taux));
}

std::vector<double> f0DesMarques(const std::vector<std::size_t>& marques, double taux) {
    const double ecart = ecartVoise * taux;
    std::vector<double> f0(marques.size(), 0.0);
    for (std::size_t i = 0; i < marques.size(); ++i) {
        if (i + 1 < marques.size() && marques[i + 1] - marques[i] <= ecart)
            f0[i] = taux / double(marques[i + 1] - marques[i]);
        else if (i > 0 && marques[i] - marques[i - 1] <= ecart)
            f0[i] = taux / double(marques[i] - marques[i - 1]);
    }
    return f0;
}

std::vector<float> psola(const float* x, std::size_t n, double taux, const std::vector<std::size_t>& marques,
                         const CibleF0& cible, double duree) {
    duree = std::clamp(duree, 0.25, 4.0);
    const std::size_t nSortie = static_cast<std::size_t>(std::llround(n * duree));
    // The output and the sum of the windows laid on each sample. The sums
    // lie 16 floats further into their array: two arrays of that size start
    // at the same offset from a page, and each write to one would wait on a
    // read of the other at the same index.
    constexpr std::size_t decalage = 16;
    std::vector<float> sortie(nSortie, 0.f), poids(nSortie + 2 + decalage, 0.f);
    if (n == 0 || nSortie == 0) return sortie;
    float* const sommes = poids.data() + decalage;

    // Every mark, voiced or not: the voiced ones given, the unvoiced
    // stretches cut evenly into grains near grainSourd, from 0 to n.
    const std::size_t ecart = static_cast<std::size_t>(ecartVoise * taux);
    const double grain = std::max(1.0, grainSourd * taux);
    std::vector<std::size_t> pos;
    std::vector<char> voise;
    auto remplir = [&](std::size_t de, std::size_t a) {  // unvoiced grains in (de, a)
        const double k = std::ceil((a - de) / grain);
        for (int j = 1; j < k; ++j) {
            pos.push_back(de + static_cast<std::size_t>(std::lround(j * (a - de) / k)));
            voise.push_back(0);
        }
    };
    pos.push_back(0);
    voise.push_back(0);
    for (std::size_t m : marques) {
        if (m >= n || m <= pos.back()) continue;
        if (m - pos.back() > ecart || !voise.back()) remplir(pos.back(), m);
        pos.push_back(m);
        voise.push_back(1);
    }
    remplir(pos.back(), n);
    pos.push_back(n);
    voise.push_back(0);
    const std::size_t dernier = pos.size() - 1;

    std::vector<double> f0(pos.size(), 0.0);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        if (!voise[i]) continue;
        if (i < dernier && voise[i + 1] && pos[i + 1] - pos[i] <= ecart) f0[i] = taux / double(pos[i + 1] - pos[i]);
        else if (i > 0 && voise[i - 1] && pos[i] - pos[i - 1] <= ecart) f0[i] = taux / double(pos[i] - pos[i - 1]);
    }

    // The rising half of a Hann window, 0.5 (1 - cos pi u) for u from 0 to 1.
    static const std::vector<float> fenetre = [] {
        std::vector<float> t(tailleFenetre + 1);
        for (int k = 0; k <= tailleFenetre; ++k) t[k] = static_cast<float>(0.5 * (1 - std::cos(kPi * k / tailleFenetre)));
        return t;
    }();

    const float* const tableau = fenetre.data();

    // The rising half of the window over each length of grain, read off the
    // table as a grain of that length reads it: the loops over a grain then
    // take their weights from memory in order, in vectors.
    std::vector<std::vector<float>> montees;
    const auto montee = [&](std::size_t longueur) -> const float* {
        if (longueur >= montees.size()) montees.resize(longueur + 1);
        std::vector<float>& m = montees[longueur];
        if (m.empty()) {
            const float pas = float(tailleFenetre) / longueur;
            m.resize(longueur + 1);
            for (std::size_t u = 0; u <= longueur; ++u) m[u] = tableau[static_cast<int>(static_cast<float>(u) * pas + 0.5f)];
        }
        return m.data();
    };

    std::size_t j = 0;  // the grain nearest the time the output has reached
    double s = 0;
    while (s <= nSortie) {  // the grain at n too: its rising half ends the signal
        const double ta = s / duree;
        while (j < dernier && pos[j + 1] <= ta) ++j;
        const std::size_t i = j < dernier && pos[j + 1] - ta < ta - pos[j] ? j + 1 : j;
        const std::size_t gauche = i > 0 ? pos[i] - pos[i - 1] : 0;
        const std::size_t droite = i < dernier ? pos[i + 1] - pos[i] : 0;
        const long centre = std::lround(s);

        // The grain: x around pos[i], rising over gauche, falling over droite.
        // The falling half is 1 less the rising one read at the same place,
        // so two grains laid at their own distance add up to exactly 1.
        const long c = static_cast<long>(pos[i]);
        const long de = std::max({gauche ? 1 - static_cast<long>(gauche) : 0L, -centre, -c});
        const long jusque = std::min({static_cast<long>(droite), static_cast<long>(nSortie) - centre,
                                      static_cast<long>(n) - c});
        float* const acc = sortie.data() + centre;
        float* const w = sommes + centre;
        const float* const entree = x + c;
        if (gauche) {  // the rising half, r[k] for k in (-gauche, 0)
            const float* const r = montee(gauche) + gauche;
            for (long k = de; k < std::min(jusque, 0L); ++k) {
                acc[k] += r[k] * entree[k];
                w[k] += r[k];
            }
        }
        if (de <= 0 && jusque > 0) {  // the mark, inside the output
            acc[0] += entree[0];
            w[0] += 1.f;
        }
        if (droite) {  // the falling half
            const float* const r = montee(droite);
            for (long k = std::max(de, 1L); k < jusque; ++k) {
                const float f = 1.f - r[k];
                acc[k] += f * entree[k];
                w[k] += f;
            }
        }

        double rho = 1;
        if (f0[i] > 0 && cible) {
            const double voulu = cible(ta / taux, f0[i]);
            if (voulu > 0 && std::isfinite(voulu)) rho = std::clamp(voulu / f0[i], 0.25, 4.0);
        }
        double avance = (droite ? droite : gauche) / rho;
        if (avance < 1) avance = 1;
        s += avance;
    }
    // Where raised periods overlap, their windows add up to more than 1: the
    // sum is divided out so that a higher voice is not a louder one. Where
    // lowered periods leave gaps the sum dips under 1 and is left alone
    // (divided by 1).
    for (std::size_t i = 0; i < nSortie; ++i) sortie[i] /= std::max(sommes[i], 1.f);
    return sortie;
}

}  // namespace voxcat
