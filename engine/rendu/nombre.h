// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers: one given on a command line, within its bounds; a count said with its noun.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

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

// n and its noun as French agrees it: the singular for 0 and 1 ("1 phrase",
// "0 unité"), the plural from 2 ("2 phrases").
inline std::string compter(long long n, const char* singulier, const char* pluriel) {
    return std::to_string(n) + ' ' + (n >= -1 && n <= 1 ? singulier : pluriel);
}

}  // namespace voxcat
