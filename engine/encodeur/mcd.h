// SPDX-License-Identifier: GPL-3.0-or-later
// Mel-cepstral distortion: how far a sound is from a reference, as a listener's ear weighs it.
#pragma once

#include <vector>

namespace voxcat {

struct DistanceMel {
    double mcd;           // dB, c1..c12 along the time-warping path; NaN when a sound is too short
    double rapportDurees; // length of the test over the reference, both trimmed
};

// Both sounds are taken to 16 kHz, their median removed, their leading and
// trailing frames more than 40 dB under the loudest trimmed; then 25 ms
// Hamming frames every 10 ms after pre-emphasis 0.97, 26 mel bands from 50
// to 7600 Hz on a 512-point spectrum, log power floored 50 dB under the
// sound's loudest band, an orthonormal DCT-II kept from c1 to c12, frames
// aligned by dynamic time warping on Euclidean distance, and
// MCD = 10 / ln 10 x sqrt 2 x the mean distance along the path. Loudness does
// not count (c0 is dropped).
DistanceMel distanceMel(const std::vector<float>& reference, int frequenceReference,
                        const std::vector<float>& essai, int frequenceEssai);

}  // namespace voxcat
