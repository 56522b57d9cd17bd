// SPDX-License-Identifier: GPL-3.0-or-later
// Sound brought from one sampling rate to another, through libsamplerate.
#pragma once

#include <string>
#include <vector>

namespace voxcat {

// x at de Hz as sortie at vers Hz (libsamplerate's medium-quality sinc); x
// itself when the rates are equal or x is empty. False with libsamplerate's
// message in erreur.
bool reechantillonner(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie, std::string& erreur);

}  // namespace voxcat
