// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody stage: contour and pitch by PSOLA, speed by libsonic, volume, limiter.
#include "prosodie.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>

#include "psola.h"

namespace voxcat {

namespace {

double borner(double v, double bas, double haut) { return std::isnan(v) ? 1.0 : std::clamp(v, bas, haut); }

constexpr float plafond = 32767.f / 32768.f;  // full scale on the positive side

// libsonic's speed change: pitch-synchronous, made for fast speech.
std::vector<float> accelerer(std::vector<float>& x, double taux, double vitesse) {
    std::vector<float> y;
    sonicStream flux = sonicCreateStream(static_cast<int>(taux), 1);
    if (!flux) return x;
    sonicSetSpeed(flux, static_cast<float>(vitesse));
    y.reserve(static_cast<std::size_t>(x.size() / vitesse) + 1024);
    std::vector<float> bloc(8192);
    auto vider = [&] {
        int lus;
        while ((lus = sonicReadFloatFromStream(flux, bloc.data(), static_cast<int>(bloc.size()))) > 0)
            y.insert(y.end(), bloc.begin(), bloc.begin() + lus);
    };
    const std::size_t morceau = 1 << 16;
    for (std::size_t i = 0; i < x.size(); i += morceau) {
        sonicWriteFloatToStream(flux, x.data() + i, static_cast<int>(std::min(morceau, x.size() - i)));
        vider();
    }
    sonicFlushStream(flux);
    vider();
    sonicDestroyStream(flux);
    return y;
}

}  // namespace

void Prosodie::setVitesse(double v) { vitesse_ = borner(v, vitesseMin, vitesseMax); }
void Prosodie::setHauteur(double h) { hauteur_ = borner(h, hauteurMin, hauteurMax); }
void Prosodie::setVolume(double v) { volume_ = borner(v, volumeMin, volumeMax); }

std::vector<std::int16_t> limiter(const std::vector<float>& x, double taux) {
    const std::size_t n = x.size();
    // The gain each sample allows, then the smallest of them spread as ramps:
    // down over 5 ms ahead of a peak, up over 50 ms after it. Each pass only
    // lowers the gain, so every sample stays under its own bound.
    std::vector<float> g(n, 1.f);
    bool trop = false;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        if (a > plafond) g[i] = plafond / a, trop = true;
    }
    if (trop) {
        const float montee = 1.f / static_cast<float>(0.05 * taux), descente = 1.f / static_cast<float>(0.005 * taux);
        for (std::size_t i = 1; i < n; ++i) g[i] = std::min(g[i], g[i - 1] + montee);
        for (std::size_t i = n - 1; i-- > 0;) g[i] = std::min(g[i], g[i + 1] + descente);
    }
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = std::clamp(x[i] * g[i] * 32768.f, -32768.f, 32767.f);
        s[i] = static_cast<std::int16_t>(std::lrint(v));
    }
    return s;
}

void Prosodie::appliquer(const std::vector<std::int16_t>& son, const std::vector<Phrase>& phrases,
                         const std::vector<std::size_t>* marques, std::vector<std::int16_t>& sortie) const {
    if (neutre()) {
        sortie = son;
        return;
    }
    std::vector<float> x(son.size());
    for (std::size_t i = 0; i < son.size(); ++i) x[i] = son[i] / 32768.f;

    if (!monotone_ || hauteur_ != 1) {
        std::vector<float> contour;
        if (!monotone_) contour = contourIntonation(phrases, x.size(), taux_);
        const double h = hauteur_;
        auto cible = [&contour, h](double t, double f0) {
            double st = 0;
            if (!contour.empty()) {
                const double u = t / 0.01;
                const std::size_t i = std::min(contour.size() - 1, static_cast<std::size_t>(u));
                const std::size_t j = std::min(contour.size() - 1, i + 1);
                st = contour[i] + (contour[j] - contour[i]) * std::clamp(u - i, 0.0, 1.0);
            }
            return f0 * h * std::exp2(st / 12);
        };
        const std::vector<std::size_t> trouvees = marques ? std::vector<std::size_t>{}
                                                          : marquerPeriodes(x.data(), x.size(), taux_);
        x = psola(x.data(), x.size(), taux_, marques ? *marques : trouvees, cible);
    }
    if (vitesse_ != 1) x = accelerer(x, taux_, vitesse_);
    if (volume_ != 1)
        for (float& v : x) v *= static_cast<float>(volume_);
    sortie = limiter(x, taux_);
}

}  // namespace voxcat
