// SPDX-License-Identifier: GPL-3.0-or-later
// Pitch of a voice signal: its F0, its period marks, and pitch-synchronous overlap-add on its own periods.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace voxcat {

// F0 of a mono signal on frames of 10 ms (frame i centred on sample i x pas x taux).
struct SuiviF0 {
    double taux = 0;          // samples per second of the signal it was measured on
    double pas = 0.01;        // seconds between frames
    std::vector<float> f0;    // Hz; 0 where the frame is unvoiced (silence, noise)
};

// Lowest and highest F0 looked for, Hz.
constexpr double f0Min = 50;
constexpr double f0Max = 500;

// Two marks further apart than this (seconds) are not in one voiced stretch: the
// signal between them is unvoiced, and psola copies it as it is.
constexpr double ecartVoise = 1.0 / 50;

// Measures the F0 of x (n samples at taux per second, any rate from 8 kHz,
// values in any range): a normalised difference function (YIN's) on 30 ms
// windows of the signal brought to about 8 kHz, octave slips and lone voiced
// frames removed. A frame is voiced when the signal repeats itself well and
// is no quieter than 40 dB under the signal's loudest frame, in a voiced
// stretch of at least 30 ms.
SuiviF0 suivreF0(const float* x, std::size_t n, double taux);

// The period marks of x: one sample per period in every voiced stretch of the
// track (reaching one frame past it on either side), on the period's energy
// peak (the largest excursion, with the polarity that dominates the
// stretch), each one period after the last within ±20 %, anchored on the
// stretch's middle. Increasing; marks less than ecartVoise apart belong to
// one voiced stretch.
std::vector<std::size_t> marquerPeriodes(const float* x, std::size_t n, double taux, const SuiviF0& suivi);

// The same, measuring the track first.
std::vector<std::size_t> marquerPeriodes(const float* x, std::size_t n, double taux);

// The F0 wanted at time t (seconds into the input) where the signal's own F0
// is f0 (Hz, from the distance of the marks): return f0 to keep it, f0 x k for
// a factor, a constant to bring every period to one pitch. A value that is
// not a positive number keeps f0. The change is bounded to two octaves either way.
using CibleF0 = std::function<double(double t, double f0)>;

// TD-PSOLA. Each period of x, cut around its mark by a Hann window that
// reaches the marks on either side, is laid again at the period the target
// asks for; the unvoiced stretches between voiced ones (marks further apart
// than ecartVoise, the start and the end) are cut into 5 ms grains laid at
// their own spacing, so they come out unchanged. The formants, which live
// inside each period, stay where they are. duree scales time (output length
// round(n x duree), 0.25 to 4): grains are repeated or left out, never
// stretched; where raised periods overlap, the windows' sum is divided out
// (a higher voice is not a louder one). With a target that keeps f0 and
// duree 1 the output is x itself (to rounding). marques: increasing, in [0, n).
std::vector<float> psola(const float* x, std::size_t n, double taux, const std::vector<std::size_t>& marques,
                         const CibleF0& cible, double duree = 1.0);

// F0 of each period of the marks (Hz): the distance to the next mark of the
// same stretch, or to the previous one for the last; 0 for a lone mark.
// What psola passes as f0, for measures and tests.
std::vector<double> f0DesMarques(const std::vector<std::size_t>& marques, double taux);

}  // namespace voxcat
