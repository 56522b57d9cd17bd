// SPDX-License-Identifier: GPL-3.0-or-later
// The one UTF-8 decoder: strict, as every program that reads text uses it.
#pragma once

#include <cstddef>
#include <string_view>

namespace voxcat {

// The length of the character that starts texte[i..] and its code point in
// point; 0 when the bytes there are not UTF-8: a stray or cut sequence, an
// overlong form, a surrogate, or a point beyond U+10FFFF.
std::size_t caractereUtf8(std::string_view texte, std::size_t i, unsigned long& point);

// True when the whole text is UTF-8 by that rule.
bool estUtf8(std::string_view texte);

}  // namespace voxcat
