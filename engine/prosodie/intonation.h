// SPDX-License-Identifier: GPL-3.0-or-later
// Intonation: a pitch contour for each sentence, from its punctuation and its words' places in the sound.
#pragma once

#include <cstddef>
#include <vector>

namespace voxcat {

// One sentence as it lies in the rendered sound, in samples.
struct Phrase {
    enum Genre { affirmation, question, exclamation, suite };  // suite: a clause, ended by a comma, that goes on
    Genre genre = affirmation;
    std::size_t debut = 0, fin = 0;     // its speech, the pauses around it left out
    std::vector<std::size_t> mots;      // where each word ends, increasing; the last is fin
    std::vector<bool> virgules;         // per word: a comma, semicolon or colon after it
};

// The contour in semitones above the voice's own pitch, one value per 10 ms
// frame of a sound of n samples at taux per second (frame i at i x 10 ms).
// French rules: each group of words rises to its last syllable (more before a
// comma, which continues upward), the sentence declines as it goes (the
// longer, the further), a statement falls at its end and an exclamation
// falls from higher, a question rises at its end whatever its word order
// (the question mark decides), a clause that goes on in the next piece
// (suite) rises at its end as before a comma. Between sentences the contour holds, and
// it is smoothed so that it never jumps.
std::vector<float> contourIntonation(const std::vector<Phrase>& phrases, std::size_t n, double taux);

}  // namespace voxcat
