// SPDX-License-Identifier: GPL-3.0-or-later
// Pair codes: the code table and the one pair reader that every program uses.
#pragma once

#include <array>
#include <cstddef>

namespace voxcat {

// Entry i is the byte that stands for code i. The identity, but every reader
// and writer goes through it so that the format has one definition.
constexpr std::array<unsigned char, 256> tableCodes = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    return t;
}();

constexpr int pasDeCode = -1;

// Decoding takes the highest index 0..254 whose entry is the byte; entry 255
// is never searched, so the byte 255 is no code.
constexpr std::array<int, 256> tableDecodage = [] {
    std::array<int, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = pasDeCode;
    for (int code = 0; code <= 254; ++code) t[tableCodes[code]] = code;
    return t;
}();

inline int decoder(unsigned char octet) { return tableDecodage[octet]; }
inline unsigned char encoder(int code) { return tableCodes[code & 0xFF]; }

constexpr int niveauRepos = 128;  // level code of the rest level 32768

// Turns a byte stream into pair codes (level code, duration code). A byte that
// is no code repeats the last pair while no pair is open, and is passed over
// inside a pair; a code still held at the end of input is simply never yielded.
struct LecteurPaires {
    int assemble = 0;  // codes held in the open pair: 0 or 1
    int force1 = 0;    // the last code read: the duration code once a pair closes
    int amplitude;     // level code of the open pair, or of the last pair yielded

    explicit LecteurPaires(int depart) : amplitude(depart) {}

    // True when this byte completes a pair: it is then (amplitude, force1).
    bool nourrir(unsigned char octet) {
        int code = decoder(octet);
        if (code != pasDeCode) {
            force1 = code;
            ++assemble;
        }
        if (assemble == 1) {
            amplitude = force1;
            return false;
        }
        assemble = 0;
        return true;
    }

    // The same rule over a block, the one fast path every reader of whole
    // files takes: wherever no pair is open, the run of whole pairs that
    // follows (both bytes codes) goes at once to entieres(p, k), its k bytes
    // at p, and leaves the reader as feeding them one by one would; every
    // other pair yielded goes to une(), as (amplitude, force1). Either returns
    // false to stop there, and parcourir then returns false.
    template <class Entieres, class Une>
    bool parcourir(const unsigned char* p, std::size_t n, Entieres entieres, Une une) {
        std::size_t i = 0;
        while (i < n) {
            if (assemble == 0) {
                std::size_t j = i;
                while (j + 1 < n && decoder(p[j]) != pasDeCode && decoder(p[j + 1]) != pasDeCode) j += 2;
                if (j > i) {
                    apresPaires(decoder(p[j - 2]), decoder(p[j - 1]));
                    if (!entieres(p + i, j - i)) return false;
                    i = j;
                    if (i == n) break;
                }
            }
            if (nourrir(p[i++]) && !une()) return false;
        }
        return true;
    }

    // Pair by pair over a block, calling surPaire() for every pair yielded.
    template <class F>
    void nourrirBloc(const unsigned char* p, std::size_t n, F surPaire) {
        const auto chacune = [&](const unsigned char* q, std::size_t k) {
            for (std::size_t i = 0; i < k; i += 2) {
                amplitude = decoder(q[i]);
                force1 = decoder(q[i + 1]);
                surPaire();
            }
            return true;
        };
        parcourir(p, n, chacune, [&] {
            surPaire();
            return true;
        });
    }

    // No pair open: a run of whole pairs may be taken without the reader.
    bool libre() const { return assemble == 0; }

    // A run of whole pairs taken with no pair open, ending on the pair
    // (niveau, duree): the reader stands where feeding them would leave it.
    void apresPaires(int niveau, int duree) {
        amplitude = niveau;
        force1 = duree;
    }
};

}  // namespace voxcat
