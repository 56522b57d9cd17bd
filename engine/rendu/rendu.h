// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer: pair codes to 16-bit samples, and a coded file to a WAV file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "faute.h"
#include "paire.h"
#include "plan.h"

namespace voxcat {

constexpr int niveauDepart = 32768;   // every rendering starts at the rest level
constexpr int maxParSegment = 254;    // the longest segment, duration code 254

// Samples written for duration code d: codes 0 and 1 still write one.
inline int echantillonsDuCode(int d) { return d <= 1 ? 1 : d; }

// The samples of n bytes of whole pairs of codes.
inline std::uint64_t echantillonsDesPaires(const unsigned char* p, std::size_t n) {
    std::uint64_t somme = 0;
    for (std::size_t i = 1; i < n; i += 2) somme += static_cast<unsigned>(echantillonsDuCode(decoder(p[i])));
    return somme;
}

// Feeds n bytes to the reader and adds the samples of the pairs it yields to
// echantillons. False when any pair came otherwise than in a run of whole
// pairs (a byte that is no code, or a pair open across a boundary).
inline bool compterPaires(LecteurPaires& lecteur, const unsigned char* p, std::size_t n, std::uint64_t& echantillons) {
    bool entieres = true;
    lecteur.parcourir(
        p, n,
        [&](const unsigned char* q, std::size_t k) {
            echantillons += echantillonsDesPaires(q, k);
            return true;
        },
        [&] {
            echantillons += static_cast<unsigned>(echantillonsDuCode(lecteur.force1));
            entieres = false;
            return true;
        });
    return entieres;
}

// The steepness of a segment: d x 0.17 in single precision, 1.0 below 2.0.
float constanteDeTemps(int d);

// Writes into v the max(d, 1) samples that carry the waveform from level P to
// level T, both level codes x 256, and returns how many. Every
// sample lies between P and T inclusive.
int segment(int P, int T, int d, std::uint16_t* v);

// A sample as the player reads it: each byte, the low one too, passes through
// (b + 128) mod 256, so the little-endian word on disk is v XOR 0x8080.
inline void encoderEchantillon(int v, unsigned char* octets) {
    const auto mot = static_cast<std::uint16_t>(v ^ 0x8080);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(octets, &mot, 2);  // one store, which lets the render loop run in vector registers
#else
    octets[0] = static_cast<unsigned char>(mot);
    octets[1] = static_cast<unsigned char>(mot >> 8);
#endif
}

// The signed 16-bit value a WAV reader sees for sample v.
inline std::int16_t sonEntendu(int v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v ^ 0x8080));
}

// Samples that 32-bit WAV sizes can describe: 2 x n + 36 must fit in 32 bits.
constexpr std::uint64_t maxEchantillons = 2147483629;

// Counts the samples a coded stream renders to, reading it to its end.
bool compterEchantillons(std::FILE* in, const char* nom, std::uint64_t& n, Faute& faute);

// The 44-byte header of a 16-bit mono 44100 Hz WAV file of n samples.
void entete(std::uint32_t n, unsigned char* octets);

// A WAV file of samples as a WAV reader sees them: the header, then the
// samples, to out, which nomSortie names in a fault. Refuses more samples than
// the header can describe.
bool ecrireSon(std::FILE* out, const char* nomSortie, const std::vector<std::int16_t>& echantillons, Faute& faute);

// Reads a coded stream from its current position with the reader started at
// the rest level and appends the samples of every pair to out. With the plan
// the assembly made of the stream, a unit met again is copied rather than
// drawn again, to the same bytes.
bool rendreFlux(std::FILE* in, const char* nomEntree, std::FILE* out, const char* nomSortie,
                Faute& faute, Plan* plan = nullptr);

// The header pass over a coded file, then the output created afresh with its
// header. Refuses before touching the output when the count is too large.
bool ecrireEntete(const char* entree, const char* sortie, Faute& faute);

// The whole rendering of one coded file into one WAV file: the header, then the
// samples of every pair appended behind it.
bool rendreFichier(const char* entree, const char* sortie, Faute& faute);

// The same into a stream open for writing at its start; nomSortie names it in a fault.
bool rendreFichier(const char* entree, std::FILE* out, const char* nomSortie, Faute& faute);

// The same from a coded stream held in memory, nomEntree naming it in a fault.
bool rendreMemoire(const std::vector<unsigned char>& octets, const char* nomEntree, std::FILE* out,
                   const char* nomSortie, Faute& faute);

// The speech engine's rendering stage on "tampon.dp" and "rendu1.wav". The
// arguments are those of main, which neither function reads.
bool FonctionEntete(int argc, char* argv[], Faute& faute);
bool fonctionconvertisseur(int argc, char* argv[], Faute& faute);

// The same with the sample count and the plan (or null) from the assembly of
// "tampon.dp": no header pass, one reading of "tampon.dp". The faults, their
// order and the files left are those of the two-pass stage.
bool fonctionconvertisseur(int argc, char* argv[], Faute& faute, std::uint64_t echantillons, Plan* plan);

}  // namespace voxcat
