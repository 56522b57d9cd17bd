// SPDX-License-Identifier: GPL-3.0-or-later
// The pair reader on the byte streams whose pairs are worked out by hand.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "paire.h"

namespace {

using Paires = std::vector<std::pair<int, int>>;

// Feeds the bytes one at a time to a new reader and notes its amplitude and force1 whenever
// nourrir reports a pair; a code still waiting for its second at the end gives nothing.
Paires lire(int depart, const std::vector<int>& octets) {
    voxcat::LecteurPaires lecteur(depart);
    Paires paires;
    for (int o : octets)
        if (lecteur.nourrir(static_cast<unsigned char>(o))) paires.emplace_back(lecteur.amplitude, lecteur.force1);
    return paires;
}

struct Cas {
    const char* quoi;
    int depart;
    std::vector<int> octets;
    Paires attendu;
};

TEST(paire, lecteur_sur_les_cas_connus) {
    // In the first row 0x80 0x02 gives 128,2 and 0x40 0x0A gives 64,10; the two 255s find no pair
    // open and each repeats 64,10, and 0x20 waits for a second code that never comes.
    const Cas cas[] = {
        {"codes pair up by position, odd last byte dropped", 128,
         {0x80, 0x02, 0x40, 0x0A, 0xFF, 0xFF, 0x20}, {{128, 2}, {64, 10}, {64, 10}, {64, 10}}},
        {"255 inside a pair is passed over", 128, {0x40, 0xFF, 0x0A}, {{64, 10}}},
        {"255 first yields the start value with duration 0", 0, {0xFF, 0x30, 0x05}, {{0, 0}, {48, 5}}},
        {"255 first in the renderer", 128, {0xFF}, {{128, 0}}},
        {"255 repeats the last pair", 128, {0x10, 0x20, 0xFF}, {{16, 32}, {16, 32}}},
        {"several 255 inside a pair", 0, {0x05, 0xFF, 0xFF, 0xFF, 0x07}, {{5, 7}}},
        {"a lone code yields nothing", 128, {0x33}, {}},
        {"254 is a code", 0, {0xFE, 0xFE}, {{254, 254}}},
        {"nothing in, nothing out", 128, {}, {}},
    };
    for (const auto& c : cas) EXPECT_EQ(lire(c.depart, c.octets), c.attendu) << c.quoi;
}

TEST(paire, bloc_comme_octet_par_octet) {
    // Streams rich in 255s, cut into blocks at every offset: the block path
    // must yield what feeding byte by byte yields, pairs open across blocks too.
    unsigned graine = 12345;
    // Lengths go from 1 to 37 bytes, and 200 rounds meet each length at least five times.
    for (int essai = 0; essai < 200; ++essai) {
        std::vector<unsigned char> flux(1 + essai % 37);
        for (auto& o : flux) {
            // Unsigned arithmetic wraps, so each run of the test draws the same streams. Bits 16
            // and 17 turn about one byte in four into 255, and bits from 20 up give the others
            // their value.
            graine = graine * 1103515245u + 12345u;
            o = (graine >> 16) % 4 == 0 ? 255 : static_cast<unsigned char>(graine >> 20);
        }
        std::vector<int> octets(flux.begin(), flux.end());
        const Paires attendu = lire(128, octets);
        // Cuts at 0 and at the full size are included, so an empty block before or after the data
        // must change nothing.
        for (std::size_t coupure = 0; coupure <= flux.size(); ++coupure) {
            voxcat::LecteurPaires lecteur(128);
            Paires paires;
            // The pair is copied during the call, because the next one overwrites the reader's
            // fields.
            auto noter = [&] { paires.emplace_back(lecteur.amplitude, lecteur.force1); };
            lecteur.nourrirBloc(flux.data(), coupure, noter);
            lecteur.nourrirBloc(flux.data() + coupure, flux.size() - coupure, noter);
            ASSERT_EQ(paires, attendu) << "essai " << essai << " coupure " << coupure;
        }
    }
}

TEST(paire, table_des_codes) {
    // Codes 0 to 254 stand for themselves both ways; 255 is tested apart because it decodes to
    // pasDeCode.
    for (int i = 0; i <= 254; ++i) {
        EXPECT_EQ(voxcat::decoder(static_cast<unsigned char>(i)), i);
        EXPECT_EQ(voxcat::encoder(i), i);
    }
    EXPECT_EQ(voxcat::decoder(255), voxcat::pasDeCode);
    EXPECT_EQ(voxcat::encoder(255), 255);  // the builder writes 255 as the byte 255
}

}  // namespace
