// SPDX-License-Identifier: GPL-3.0-or-later
// The polyphase resampler: tones in its passband, their images, DC, lengths, and the rates it hands on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reechantillonnage.h"

namespace {

std::vector<float> ton(double f, int taux, std::size_t n, double amplitude = 0.5) {
    std::vector<float> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = static_cast<float>(amplitude * std::sin(2 * M_PI * f * k / taux));
    return x;
}

// The amplitude of frequency f in y's middle half, through a Hann window
// (its leakage 1 kHz away lies far under what is measured).
double amplitude(const std::vector<float>& y, double f, int taux) {
    const std::size_t debut = y.size() / 4, n = y.size() / 2;
    double re = 0, im = 0, w = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * (k + 0.5) / n);
        const double a = 2 * M_PI * f * static_cast<double>(debut + k) / taux;
        re += hann * y[debut + k] * std::cos(a);
        im += hann * y[debut + k] * std::sin(a);
        w += hann;
    }
    return 2 * std::hypot(re, im) / w;
}

double dB(double x) { return 20 * std::log10(x); }

TEST(reechantillonnage, tons_images_et_continu) {
    const struct {
        int de, vers;
        double f;           // Hz, a tone at 0.5
        double gainMin;     // dB at vers Hz
        double imageMax;    // dB of its first image (de - f) under the tone
    } cas[] = {
        {16000, 44100, 100, -0.01, -95},
        {16000, 44100, 1000, -0.01, -90},
        {16000, 44100, 5000, -0.01, -85},
        {16000, 44100, 7000, -0.05, -77},  // the passband's edge, G.722's band: its image at 9 kHz
        {16000, 44100, 7500, -3, -77},     // the coding's noise above it: its image at 8.5 kHz
        {22050, 44100, 9600, -0.05, -77},
        {11025, 44100, 3000, -0.01, -77},
        {8000, 44100, 3500, -0.05, -77},
    };
    for (const auto& c : cas) {
        const std::string quoi = std::to_string(c.de) + " -> " + std::to_string(c.vers) + ", " + std::to_string(c.f) + " Hz";
        std::vector<float> y;
        std::string erreur;
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(ton(c.f, c.de, static_cast<std::size_t>(c.de)), c.de, c.vers, y, erreur))
            << erreur;
        const double gain = dB(amplitude(y, c.f, c.vers) / 0.5);
        EXPECT_GT(gain, c.gainMin) << quoi;
        EXPECT_LT(gain, 0.01) << quoi;
        EXPECT_LT(dB(amplitude(y, c.de - c.f, c.vers) / 0.5), c.imageMax) << quoi << ": its image";
        EXPECT_LT(dB(amplitude(y, c.de + c.f, c.vers) / 0.5), c.imageMax) << quoi << ": its second image";
    }
    // DC comes out as it went in, away from the edges where silence is assumed.
    std::vector<float> y;
    std::string erreur;
    ASSERT_TRUE(voxcat::reechantillonnerPolyphase(std::vector<float>(16000, 0.25f), 16000, 44100, y, erreur));
    for (std::size_t k = 1000; k + 1000 < y.size(); ++k) ASSERT_NEAR(y[k], 0.25, 1e-6) << k;
}

TEST(reechantillonnage, longueurs_et_rapports_passes_a_libsamplerate) {
    const struct {
        const char* quoi;
        std::size_t n;
        int de, vers;
        std::size_t longueur;
    } cas[] = {
        {"nothing", 0, 16000, 44100, 0},
        {"one sample", 1, 16000, 44100, 3},              // 441/160 rounded up
        {"160 samples: 441 exactly", 160, 16000, 44100, 441},
        {"161 samples", 161, 16000, 44100, 444},         // 161 x 441 / 160 = 443.76
        {"a second at 22050", 22050, 22050, 44100, 44100},
        {"equal rates: the same samples", 1000, 44100, 44100, 1000},
    };
    for (const auto& c : cas) {
        const std::vector<float> x = ton(440, c.de, c.n);
        std::vector<float> y;
        std::string erreur;
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(x, c.de, c.vers, y, erreur)) << c.quoi << ": " << erreur;
        EXPECT_EQ(y.size(), c.longueur) << c.quoi;
        if (c.de == c.vers) {
            EXPECT_EQ(y, x) << c.quoi;
        }
    }
    // Downward, or a ratio of too many phases: libsamplerate's, at about the ratio's length.
    for (const auto& [de, vers] : {std::pair{44100, 16000}, std::pair{16001, 44100}}) {
        std::vector<float> y, z;
        std::string erreur;
        const std::vector<float> x = ton(440, de, 4000);
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(x, de, vers, y, erreur)) << erreur;
        ASSERT_TRUE(voxcat::reechantillonner(x, de, vers, z, erreur)) << erreur;
        EXPECT_EQ(y, z) << de << " -> " << vers;
    }
    // The edges, whose outputs weigh samples beyond the sound: as if silence
    // lay around it (160 samples at 16 kHz are 441 at 44.1 kHz), a sound
    // shorter than the filter too; the same with the sound as its own output.
    for (std::size_t n : {1000, 7}) {
        const std::vector<float> x = ton(1000, 16000, n);
        std::vector<float> entoure(160, 0.0f), y, z;
        entoure.insert(entoure.end(), x.begin(), x.end());
        entoure.resize(entoure.size() + 160, 0.0f);
        std::string erreur;
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(x, 16000, 44100, y, erreur)) << erreur;
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(entoure, 16000, 44100, z, erreur)) << erreur;
        EXPECT_EQ(y, std::vector<float>(z.begin() + 441, z.begin() + 441 + static_cast<long>(y.size()))) << n;
        std::vector<float> meme = x;
        ASSERT_TRUE(voxcat::reechantillonnerPolyphase(meme, 16000, 44100, meme, erreur)) << erreur;
        EXPECT_EQ(meme, y) << n;
    }
    std::vector<float> y;
    std::string erreur;
    EXPECT_FALSE(voxcat::reechantillonnerPolyphase({1, 2}, 0, 44100, y, erreur));
    EXPECT_FALSE(erreur.empty());
}

}  // namespace
