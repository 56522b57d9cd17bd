// SPDX-License-Identifier: GPL-3.0-or-later
// One path from French text to finished speech samples, shared by dire, the speech module and pupitre.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memoire.h"

namespace voxcat {

// How to speak: each at 1 leaves that part as the voice has it.
struct Reglages {
    double vitesse = 1;     // 0.5 to 4: 2 speaks in half the time, the pitch kept
    double hauteur = 1;     // 0.5 to 2: a factor on pitch, intonation and formants kept
    double volume = 1;      // 0 to 1: a factor on amplitude
    bool monotone = false;  // no intonation: the voice's own pitch
};

// UTF-8 French text to 16-bit mono 44.1 kHz samples: respelled by epeler,
// rendered in memory from voix, then through the prosody stage (intonation
// from the text's punctuation unless monotone, then pitch, volume, the
// voice's band as its marques.txt gives it, the limiter and speed). Settings
// outside their ranges are brought to the nearest end.
// With every setting at 1 and monotone, the samples are exactly those of
// voxcat's rendu1.wav for the respelled text. An empty text gives no samples.
// False with the reason in erreur (a unit the voice lacks, named as voxcat
// names it; libespeak-ng that cannot start; a bad marques.txt); sortie is
// then empty. When the fault is the rendering's, it is also left in *faute
// (if given), so that a program can word it as voxcat does. libespeak-ng
// keeps global state: one call at a time.
bool direTexte(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r,
               std::vector<std::int16_t>& sortie, std::string& erreur, Faute* faute = nullptr);

// The kind of each sentence of a text, in order, from its punctuation: '?'
// when its final marks hold a question mark (whatever the word order), '!'
// for an exclamation mark, '.' otherwise (a full stop, an ellipsis, a blank
// line or the end of the text). A mark not followed by a space or the end
// (3.5, a.b) ends nothing; a sentence with no letter or digit counts for none.
std::vector<char> genresDesPhrases(const std::string& texte);

}  // namespace voxcat
