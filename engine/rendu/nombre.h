// SPDX-License-Identifier: GPL-3.0-or-later
// A number given on a command line, within its bounds.
#pragma once

#include <cmath>
#include <cstdlib>

namespace voxcat {

// The whole of texte as a finite number within [bas, haut]; false for
// anything else (empty, trailing characters, out of bounds).
inline bool lireNombre(const char* texte, double bas, double haut, double& v) {
    char* fin;
    const double x = std::strtod(texte, &fin);
    if (!*texte || *fin != '\0' || !std::isfinite(x) || x < bas || x > haut) return false;
    v = x;
    return true;
}

}  // namespace voxcat
