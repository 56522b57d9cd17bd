// SPDX-License-Identifier: GPL-3.0-or-later
// The respeller: ordinary French text to the pair spelling that the default voice speaks.
#pragma once

#include <cstddef>
#include <string>

namespace voxcat {

// Respells UTF-8 French text (any bytes are accepted: invalid sequences and
// control characters are passed over) into words of whole letter pairs, as
// voxcat reads them, with the text's pauses kept as space units. Phonemes come
// from libespeak-ng. False, with the reason in erreur, when libespeak-ng
// cannot be started; paires is then left empty. libespeak-ng keeps global
// state: call this from one thread at a time.
// pauseFinale (if given) receives the pause the text's last punctuation asks
// for after it, as it would stand before a next word (" hhhh" and its line
// end, or empty): a text spelled in pieces joins as the text spelled whole.
bool epeler(const std::string& texte, std::string& paires, std::string& erreur,
            std::string* pauseFinale = nullptr);

// The pauses the punctuation ending a clause asks for, ms.
constexpr int pauseVirgule = 250;
constexpr int pausePoint = 400;

// The text with what libespeak-ng should not see made into spaces: bytes
// that are not UTF-8, control characters but the line end, the NUL that
// would end it early, and scripts it does not read safely. Greek letters
// become their French names; a run of characters too long for a word (a
// length that overruns libespeak-ng) is cut with a space.
std::string nettoyer(const std::string& texte);

// The pause that the punctuation ending a clause asks for (pausePoint,
// pauseVirgule, or 0): the clause ran from debut up to fin, which
// libespeak-ng leaves one character past its end. Spaces, closing quotes
// and brackets stand between; a blank line ends a paragraph. Only the clause
// is looked at: a text of blanks that libespeak-ng reads in many clauses is
// read in linear time.
int pauseApres(const std::string& texte, std::size_t fin, std::size_t debut = 0);

}  // namespace voxcat
