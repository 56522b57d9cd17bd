// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 decoder: strict, as every program that reads text uses it.
#include "utf8.h"

namespace voxcat {

std::size_t caractereUtf8(std::string_view texte, std::size_t i, unsigned long& point) {
    const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(texte[k]); };
    const unsigned char c = octet(i);
    const std::size_t l = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (l == 0 || texte.size() - i < l) return 0;
    point = l == 1 ? c : l == 2 ? c & 0x1F : l == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < l; ++k) {
        if ((octet(i + k) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (octet(i + k) & 0x3F);
    }
    // The fewest bytes that could have held each point: more is an overlong form.
    static const unsigned long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < minimum[l] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return l;
}

bool estUtf8(std::string_view texte) {
    unsigned long point;
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t l = caractereUtf8(texte, i, point);
        if (l == 0) return false;
        i += l;
    }
    return true;
}

}  // namespace voxcat
