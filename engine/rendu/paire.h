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

    // The same rule over a block, calling surPaire() for every pair yielded.
    // Two codes met with no pair open close a pair at once, which is what
    // feeding them one by one does, in one step instead of two.
    template <class F>
    void nourrirBloc(const unsigned char* p, std::size_t n, F surPaire) {
        std::size_t i = 0;
        while (i < n) {
            if (assemble == 0 && i + 1 < n) {
                const int niveau = decoder(p[i]), duree = decoder(p[i + 1]);
                if (niveau != pasDeCode && duree != pasDeCode) {
                    amplitude = niveau;
                    force1 = duree;
                    surPaire();
                    i += 2;
                    continue;
                }
            }
            if (nourrir(p[i])) surPaire();
            ++i;
        }
    }
};

}  // namespace voxcat
