// SPDX-License-Identifier: GPL-3.0-or-later
// The segment renderer against the samples worked out by hand, and its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rendu.h"

namespace {

// Draws single segments with voxcat::segment and compares them, sample by sample, with fixed
// values, then checks the time constant, the two bytes of a sample and the WAV header. The tests
// that look at samples go through one helper, which gives the renderer a buffer of maxParSegment
// values and keeps only the count it returns, so comparing two vectors checks length and values
// together. Levels are codes times 256, as 192 gives 49152.
std::vector<int> rendre(int P, int T, int d) {
    std::uint16_t v[voxcat::maxParSegment];
    const int n = voxcat::segment(P, T, d, v);
    return std::vector<int>(v, v + n);
}

struct Cas {
    const char* quoi;
    int P, T, d;
    std::vector<int> attendu;
};

TEST(rendu, segments_connus) {
    // Within a segment the curve mirrors itself about its middle: a sample and its mirror add up
    // to P + T - 1. For the rise over 12, 33200 + 48719 = 81919 = 32768 + 49152 - 1.
    const Cas cas[] = {
        {"preamble at rest", 32768, 32768, 2, {32768, 32768}},
        {"rise to 192, d 12", 32768, 49152, 12,
         {33200, 33474, 33921, 34650, 35841, 37785, 44134, 46078, 47269, 47998, 48445, 48719}},
        {"fall to 64, d 20", 49152, 16384, 20,
         {48286, 47991, 47594, 47061, 46346, 45387, 44099, 42372, 40053, 36942,
          28593, 25482, 23163, 21436, 20148, 19189, 18474, 17941, 17544, 17249}},
        {"rise to 192, d 11, tau still 1", 32768, 49152, 11,
         {32823, 32918, 33175, 33876, 35781, 46138, 48043, 48744, 49001, 49096, 49131}},
        {"d 2", 32768, 49152, 2, {35781, 46138}},
        {"d 3: the second half has the extra sample", 32768, 49152, 3, {35781, 46138, 48043}},
        {"d 0 writes one sample", 32768, 16384, 0, {16384}},
        {"d 1 writes one sample", 32768, 16384, 1, {16384}},
        {"equal levels", 16384, 16384, 7, {16384, 16384, 16384, 16384, 16384, 16384, 16384}},
        {"rise by one level code", 32768, 33024, 10,
         {32768, 32770, 32774, 32785, 32815, 32976, 33006, 33017, 33021, 33023}},
        {"fall by one level code", 33024, 32768, 10,
         {33023, 33021, 33017, 33006, 32976, 32815, 32785, 32774, 32770, 32768}},
    };
    for (const auto& c : cas) EXPECT_EQ(rendre(c.P, c.T, c.d), c.attendu) << c.quoi;
}

TEST(rendu, arrondis_en_simple_precision) {
    // S(12) rounds to exactly 1787.0 in single precision: 389, not 388.
    EXPECT_EQ(rendre(0, 17 * 256, 41)[8], 389);
    // tau = 3.91 rounded to single precision: 11670, not 11671.
    EXPECT_EQ(rendre(0, 47 * 256, 23)[21], 11670);
    // An odd duration puts its extra sample at the end, here repeating the last value. The rise
    // stops at 33023, one under its target, while the fall reaches 32768.
    auto finMontee = rendre(32768, 33024, 11), finDescente = rendre(33024, 32768, 11);
    EXPECT_EQ(std::vector<int>(finMontee.end() - 3, finMontee.end()), (std::vector<int>{33021, 33023, 33023}));
    EXPECT_EQ(std::vector<int>(finDescente.end() - 3, finDescente.end()), (std::vector<int>{32770, 32768, 32768}));
}

// The constant stays at 1 up to d = 11, then is 0.17 x d in single precision: 12 gives 2.04 and
// 254 gives 43.18.
TEST(rendu, constante_de_temps) {
    for (int d = 0; d <= 11; ++d) EXPECT_EQ(voxcat::constanteDeTemps(d), 1.0f) << d;
    EXPECT_EQ(voxcat::constanteDeTemps(12), 2.0399999618530273f);
    EXPECT_EQ(voxcat::constanteDeTemps(20), 3.4000000953674316f);
    EXPECT_EQ(voxcat::constanteDeTemps(23), 3.9100000858306885f);
    EXPECT_EQ(voxcat::constanteDeTemps(254), 43.18000030517578f);
}

TEST(rendu, echantillons_entre_les_deux_niveaux) {
    const int durees[] = {0, 1, 2, 3, 11, 12, 13, 100, 253, 254};
    // The full range of targets is tried for one start level in 17; the others take 12 targets, 0
    // to 253 by 23, to keep the run short.
    for (int lp = 0; lp <= 254; ++lp)
        for (int lt = 0; lt <= 254; lt += (lp % 17 == 0 ? 1 : 23))
            for (int d : durees) {
                const int P = lp * 256, T = lt * 256;
                const auto v = rendre(P, T, d);
                ASSERT_EQ(static_cast<int>(v.size()), voxcat::echantillonsDuCode(d));
                for (int s : v) ASSERT_TRUE(s >= std::min(P, T) && s <= std::max(P, T)) << P << "->" << T << " d " << d;
                if (d <= 1) {
                    ASSERT_EQ(v[0], T);
                }
            }
}

TEST(rendu, octets_des_echantillons) {
    // Each byte is the sample's own with its top bit flipped, low byte first: 33200 is 0x81B0, so
    // 0x30 then 0x01.
    const struct { int v, lo, hi; } cas[] = {
        {32768, 0x80, 0x00}, {16384, 0x80, 0xC0}, {33200, 0x30, 0x01},
        {48719, 0xCF, 0x3E}, {28593, 0x31, 0xEF}, {17249, 0xE1, 0xC3}, {0, 0x80, 0x80}, {65024, 0x80, 0x7E},
    };
    for (const auto& c : cas) {
        unsigned char o[2];
        voxcat::encoderEchantillon(c.v, o);
        EXPECT_EQ(o[0], c.lo) << c.v;
        EXPECT_EQ(o[1], c.hi) << c.v;
    }
}

TEST(rendu, entete_de_44_octets) {
    unsigned char o[44];
    voxcat::entete(34, o);
    const unsigned char attendu[44] = {
        'R', 'I', 'F', 'F', 104, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0,
        2, 0, 16, 0, 'd', 'a', 't', 'a', 68, 0, 0, 0};
    EXPECT_TRUE(std::equal(o, o + 44, attendu));
    // 2 x 2147483629 bytes of samples plus 36 make 4294967294; one more sample would pass 32 bits.
    voxcat::entete(2147483629u, o);  // the largest count: RIFF size 0xFFFFFFFE
    // The top byte is made unsigned before its shift, as 0xFF << 24 does not fit in an int.
    EXPECT_EQ(o[4] | o[5] << 8 | o[6] << 16 | static_cast<unsigned>(o[7]) << 24, 0xFFFFFFFEu);
}

}  // namespace
