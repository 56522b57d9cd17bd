// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 read strictly and written, the one way for every program that handles text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voxcat {

// The length of the character that starts texte[i..] and its code point in
// point; 0 when the bytes there are not UTF-8: a stray or cut sequence, an
// overlong form, a surrogate, or a point beyond U+10FFFF.
std::size_t caractereUtf8(std::string_view texte, std::size_t i, unsigned long& point);

// True when the whole text is UTF-8 by that rule.
bool estUtf8(std::string_view texte);

// Appends code point point (at most U+10FFFF, no surrogate) to s as UTF-8.
void ajouterUtf8(std::string& s, unsigned long point);

}  // namespace voxcat
