// SPDX-License-Identifier: GPL-3.0-or-later
// Sound brought from one sampling rate to another: through libsamplerate, or
// by a polyphase filter of our own where speed matters.
#pragma once

#include <string>
#include <vector>

namespace voxcat {

// x at de Hz as sortie at vers Hz (libsamplerate's medium-quality sinc); x
// itself when the rates are equal or x is empty. False with libsamplerate's
// message in erreur.
bool reechantillonner(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie, std::string& erreur);

// x at de Hz raised to vers Hz by a polyphase windowed sinc (Kaiser, 48
// taps) computed once per ratio, made for speech whose band ends at 0.4375
// de (7 kHz at 16 kHz, G.722's): flat within 0.04 dB to there, -6 dB at
// 0.48 de, its images 77 dB down from 0.53 de, zero phase, as many samples
// as x spans at vers Hz (rounded up), written into sortie's room (kept from
// call to call); several times cheaper than libsamplerate's medium quality,
// whose passband ends near 0.43 de. Each sound is filtered alone, as if
// silence lay around it. A ratio that is not upward or whose reduced form
// needs over 1024 phases goes through reechantillonner. False with the
// reason in erreur.
bool reechantillonnerPolyphase(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie,
                               std::string& erreur);

}  // namespace voxcat
