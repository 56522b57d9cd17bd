// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 read strictly and written.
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

void ajouterUtf8(std::string& s, unsigned long point) {
    if (point < 0x80) {
        s += static_cast<char>(point);
    } else if (point < 0x800) {
        s += static_cast<char>(0xC0 | (point >> 6));
        s += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        s += static_cast<char>(0xE0 | (point >> 12));
        s += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (point >> 18));
        s += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace voxcat
