// SPDX-License-Identifier: GPL-3.0-or-later
// F0 tracking, period marks and PSOLA on synthetic pulse trains and on espeak-ng speech.
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "espeak.h"
#include "mcd.h"
#include "outils_test.h"
#include "psola.h"

using namespace voxcat;

namespace {

// A glottal-like pulse train through two formant resonators (700 and 1800 Hz):
// its F0 at time t is f0(t), so the truth is known.
template <typename F>
std::vector<float> impulsions(double taux, double secondes, F f0) {
    const std::size_t n = static_cast<std::size_t>(taux * secondes);
    std::vector<float> x(n);
    double phase = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    const double r = 0.97;
    const double c1 = 2 * r * std::cos(2 * M_PI * 700 / taux), c2 = 2 * r * std::cos(2 * M_PI * 1800 / taux);
    for (std::size_t i = 0; i < n; ++i) {
        phase += f0(i / taux) / taux;
        double e = 0;
        if (phase >= 1) phase -= 1, e = 1;
        const double a = e + c1 * a1 - r * r * a2;
        a2 = a1, a1 = a;
        const double b = a + c2 * b1 - r * r * b2;
        b2 = b1, b1 = b;
        x[i] = static_cast<float>(0.01 * b);
    }
    return x;
}

double medianeVoisee(const SuiviF0& s) {
    std::vector<float> v;
    for (float f : s.f0)
        if (f > 0) v.push_back(f);
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double partVoisee(const SuiviF0& s) {
    return s.f0.empty() ? 0 : double(std::count_if(s.f0.begin(), s.f0.end(), [](float f) { return f > 0; })) / s.f0.size();
}

std::vector<short>* recus = nullptr;

int recevoir(short* echantillons, int n, espeak_EVENT*) {
    if (echantillons && n > 0) recus->insert(recus->end(), echantillons, echantillons + n);
    return 0;
}

// libespeak-ng's French reading of texte, at its own rate.
std::vector<float> espeak(const std::string& texte, int& taux) {
    taux = voxcat::demarrerEspeak();
    std::vector<short> s;
    if (taux <= 0 || espeak_SetVoiceByName("fr") != EE_OK) return {};
    recus = &s;
    espeak_SetSynthCallback(recevoir);
    espeak_Synth(texte.c_str(), texte.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    std::vector<float> x(s.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = s[i] / 32768.f;
    return x;
}

}  // namespace

// The track and the marks find a known F0 at the rates voices are built and spoken at.
TEST(psola, suit_et_marque_une_f0_connue) {
    struct Cas {
        double taux, f0;
    } cas[] = {{16000, 100}, {16000, 199}, {44100, 120}, {44100, 199}, {44100, 320}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.taux) + " Hz, F0 " + std::to_string(c.f0));
        const std::vector<float> x = impulsions(c.taux, 0.5, [&](double) { return c.f0; });
        const SuiviF0 s = suivreF0(x.data(), x.size(), c.taux);
        EXPECT_GT(partVoisee(s), 0.9);
        EXPECT_NEAR(medianeVoisee(s), c.f0, c.f0 * 0.01);
        const std::vector<std::size_t> m = marquerPeriodes(x.data(), x.size(), c.taux, s);
        ASSERT_GT(m.size(), 10u);
        // One mark a period: every distance is the period within a sample or two.
        const double periode = c.taux / c.f0;
        for (std::size_t i = 1; i < m.size(); ++i) EXPECT_NEAR(double(m[i] - m[i - 1]), periode, 2.0);
    }
}

// Silence and noise are no voice: no marks, and PSOLA gives them back as they are.
TEST(psola, le_sourd_passe_tel_quel) {
    std::mt19937 g(7);
    std::normal_distribution<float> bruit(0, 0.1f);
    std::vector<float> x(44100);
    for (std::size_t i = 22050; i < x.size(); ++i) x[i] = bruit(g);
    const std::vector<std::size_t> m = marquerPeriodes(x.data(), x.size(), 44100);
    EXPECT_TRUE(m.empty());
    const std::vector<float> y = psola(x.data(), x.size(), 44100, m, [](double, double f) { return 2 * f; });
    ASSERT_EQ(y.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-6) << i;
}

// Keeping every F0 gives the signal back; a factor, a constant target and a
// time scale give the F0 and the length asked for.
TEST(psola, donne_la_hauteur_et_la_duree_demandees) {
    const double taux = 44100;
    // A glide from 150 to 250 Hz, as a unit that is not on one note.
    const std::vector<float> x = impulsions(taux, 0.6, [](double t) { return 150 + 100 * t / 0.6; });
    const std::vector<std::size_t> m = marquerPeriodes(x.data(), x.size(), taux);

    const std::vector<float> meme = psola(x.data(), x.size(), taux, m, [](double, double f) { return f; });
    ASSERT_EQ(meme.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(meme[i], x[i], 1e-6) << i;

    const double avant = medianeVoisee(suivreF0(x.data(), x.size(), taux));
    struct Cas {
        double facteur, duree;
    } cas[] = {{0.6, 1}, {1.5, 1}, {2, 1}, {1, 2}, {1.3, 0.5}};
    for (const Cas& c : cas) {
        SCOPED_TRACE("facteur " + std::to_string(c.facteur) + ", duree " + std::to_string(c.duree));
        const std::vector<float> y =
            psola(x.data(), x.size(), taux, m, [&](double, double f) { return f * c.facteur; }, c.duree);
        EXPECT_EQ(y.size(), static_cast<std::size_t>(std::llround(x.size() * c.duree)));
        EXPECT_NEAR(medianeVoisee(suivreF0(y.data(), y.size(), taux)) / avant, c.facteur, 0.03 * c.facteur);
    }

    // One constant pitch for the whole glide: what a voice build does to its units.
    const std::vector<float> plat = psola(x.data(), x.size(), taux, m, [](double, double) { return 199.0; });
    const SuiviF0 s = suivreF0(plat.data(), plat.size(), taux);
    int loin = 0, voisees = 0;
    for (float f : s.f0)
        if (f > 0) ++voisees, loin += std::fabs(12 * std::log2(f / 199)) > 0.5;
    EXPECT_GT(voisees, 40);
    EXPECT_LE(loin, 2);
}

// On real speech (espeak-ng's), the F0 moves by the factor asked and the
// formants stay: the result is close to the original by MCD.
TEST(psola, parole_garde_ses_formants) {
    int taux = 0;
    const std::vector<float> x = espeak("Il fait beau ce matin, le chat dort.", taux);
    ASSERT_GT(x.size(), 10000u);
    const SuiviF0 s = suivreF0(x.data(), x.size(), taux);
    const std::vector<std::size_t> m = marquerPeriodes(x.data(), x.size(), taux, s);
    const double avant = medianeVoisee(s);
    for (double k : {0.8, 1.25, 1.5}) {
        SCOPED_TRACE("facteur " + std::to_string(k));
        const std::vector<float> y = psola(x.data(), x.size(), taux, m, [k](double, double f) { return f * k; });
        EXPECT_NEAR(medianeVoisee(suivreF0(y.data(), y.size(), taux)) / avant, k, 0.04 * k);
        // About 10 is the same sentence said at another rate: what moves is
        // the pitch, not the timbre.
        EXPECT_LT(distanceMel(x, taux, y, taux).mcd, 10);
    }
}

// A marks file's numbers are samples: marks at a lone mark's F0 and on the edge of the signal.
TEST(psola, f0_des_marques) {
    const std::vector<std::size_t> m = {100, 200, 300, 5000};
    const std::vector<double> f = f0DesMarques(m, 10000);
    EXPECT_EQ(f, (std::vector<double>{100, 100, 100, 0}));
    // Marks out of the signal or out of order are passed over, not read past.
    std::vector<float> x(1000, 0.25f);
    const std::vector<float> y = psola(x.data(), x.size(), 10000, {500, 400, 2000}, [](double, double f) { return f; });
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-6) << i;
}
