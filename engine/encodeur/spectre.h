// SPDX-License-Identifier: GPL-3.0-or-later
// The short-time spectrum the measures share: a 512-point FFT, Hamming frames, mel bands and their cepstra.
#pragma once

#include <array>
#include <complex>
#include <vector>

namespace voxcat {

constexpr int pointsSpectre = 512;

// The discrete Fourier transform of a, in place (radix 2).
void fft(std::array<std::complex<double>, pointsSpectre>& a);

// The energies of bandes triangular bands evenly spaced in mel from fMin to
// fMax Hz, over the 512-point power spectrum of Hamming-windowed frames of
// longueur samples (at most 512) every avance samples of x, at frequence Hz:
// as many frames as fit whole, bandes values each, one frame after another.
std::vector<double> energiesMel(const std::vector<double>& x, int frequence, int longueur, int avance, int bandes,
                                double fMin, double fMax);

// Cepstra premier to premier + nombre - 1 of bandes log energies: the DCT-II,
// each coefficient scaled by sqrt(2 / bandes).
void cepstre(const double* logEnergies, int bandes, int premier, int nombre, double* sortie);

// How a sound is analysed into mel cepstra.
struct AnalyseMel {
    int frequence = 16000;
    int longueur = 400;        // samples a frame, at most 512
    int avance = 160;          // samples between frames
    int bandes = 26;
    double fMin = 50, fMax = 7600;
    double plancher = 50;      // dB under the loudest band: the floor of every band
    int premier = 1, nombre = 12;  // the cepstra kept
};

// The mel cepstra of x after pre-emphasis (0.97): nombre values a frame, one
// frame after another. Empty when x is shorter than a frame.
std::vector<double> cepstresMel(const std::vector<double>& x, const AnalyseMel& analyse);

}  // namespace voxcat
