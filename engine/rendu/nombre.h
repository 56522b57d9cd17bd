// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers: one given on a command line, within its bounds; a count said with its noun.
#pragma once

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace voxcat {

// The whole of texte as a finite decimal number, a point as its decimal sign
// whatever the locale: a program that takes the desktop's (Qt, GTK, Python)
// would otherwise stop strtod at the point of "-5.8" in French. One leading +
// is allowed, as strtod allows it.
inline bool lireDecimal(std::string_view texte, double& v) {
    if (texte.size() > 1 && texte[0] == '+' && texte[1] != '-') texte.remove_prefix(1);
    if (texte.empty()) return false;
    double x = 0;
    const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), x);
    if (erreur != std::errc{} || fin != texte.data() + texte.size() || !std::isfinite(x)) return false;
    v = x;
    return true;
}

// The fewest digits that read back as x, a point as the decimal sign: -5.8,
// not -5.7999999999999998 nor -5,8.
inline std::string ecrireDecimal(double x) {
    char texte[32];
    const auto [fin, erreur] = std::to_chars(texte, texte + sizeof texte, x);
    return erreur == std::errc{} ? std::string(texte, fin) : std::string();
}

// The whole of texte as a finite number within [bas, haut]; false for
// anything else (empty, trailing characters, out of bounds).
inline bool lireNombre(const char* texte, double bas, double haut, double& v) {
    double x = 0;
    if (!texte || !lireDecimal(texte, x) || x < bas || x > haut) return false;
    v = x;
    return true;
}

// n and its noun as French agrees it: the singular for 0 and 1 ("1 phrase",
// "0 unité"), the plural from 2 ("2 phrases").
inline std::string compter(long long n, const char* singulier, const char* pluriel) {
    return std::to_string(n) + ' ' + (n >= -1 && n <= 1 ? singulier : pluriel);
}

}  // namespace voxcat
