// SPDX-License-Identifier: GPL-3.0-or-later
// French as people write it turned into the words a reader says, before phonemes.
#pragma once

#include <string>
#include <string_view>

namespace voxcat {

// The text with what a reader says in words written out: numbers, times,
// dates, ordinals, Roman numerals where French reads them as numbers,
// money, units after a number, signs, fractions, phone numbers, ranges,
// addresses, abbreviations, stray Markdown emphasis and HTML entities.
// What it does not know passes through byte for byte; a full stop that ends
// a sentence stays, one that only closes an abbreviation goes. Linear in the
// text's length, whatever it holds; no libespeak-ng call.
std::string normaliser(std::string_view texte);

}  // namespace voxcat
