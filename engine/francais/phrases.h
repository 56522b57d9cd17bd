// SPDX-License-Identifier: GPL-3.0-or-later
// Where a French sentence ends: the one rule that the respeller, the intonation and the speech module follow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voxcat {

// An abbreviation as a reader says it.
struct Abreviation {
    std::size_t longueur = 0;  // in bytes, its full stop included
    std::string dite;          // "monsieur" for "M.", the letter alone for an initial
    bool finit = false;        // its full stop also ends the sentence ("etc." before a capital)
};

// The abbreviation of the common French list (M., Mme, Dr., p., chap., St.,
// etc., cf., n°...) or the initial before a capital ("J. Dupont") that starts
// at texte[i], i being a word's start; longueur is 0 when there is none. Each
// abbreviation stands only before what it goes with: a title before a name
// (M., Mme, Dr. also before a word in lower case: "M. et Mme Durand"), "p."
// or "vol." before a number.
Abreviation abreviation(std::string_view texte, std::size_t i);

// When the run of sentence marks ('.', '!', '?', '…') that starts at texte[i]
// ends a sentence, the position just past it and the closing quotes and
// brackets after it; 0 otherwise. A run ends a sentence when the end of the
// text or a blank follows it (3.5 and a.b end nothing), unless it is the full
// stop of an abbreviation or an initial.
std::size_t finDePhrase(std::string_view texte, std::size_t i);

}  // namespace voxcat
