// SPDX-License-Identifier: GPL-3.0-or-later
// The respeller: ordinary French text to the pair spelling that the default voice speaks.
#pragma once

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

}  // namespace voxcat
