// SPDX-License-Identifier: GPL-3.0-or-later
// Where a voice's units occur in running French speech: the phonemes of a text, and each unit found in them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace voxcat {

// The name of a pause in a phoneme sequence. No occurrence runs across it.
inline const std::string nomPause = "_";

// One phoneme of running speech, named as voix/sons.txt names phonemes.
struct PhonemeLu {
    std::string nom;         // "a", "A~", "n^"... or nomPause
    bool debutMot = false;   // the first phoneme of a word
};

// The table's names for one phoneme name of libespeak-ng (from
// espeak_TextToPhonemes or a phoneme event): stress and length marks,
// liaison and reduction suffixes dropped (t2 is t, @- is @), a pause (_, _:,
// _!, _|) is nomPause; usually one name, none for a name with no French
// sound, two for the few foreign sounds that French says as two.
std::vector<std::string> phonemesFrancais(const std::string& nomEspeak);

// The phonemes of UTF-8 French text as libespeak-ng's voice "fr" reads it,
// words run together as French runs them (elisions and liaisons are inside
// words), a pause between clauses. False, with the reason in erreur, when
// libespeak-ng cannot start. Sets libespeak-ng's voice to "fr" and keeps its
// global state: call from one thread at a time.
bool lirePhonemes(const std::string& texte, std::vector<PhonemeLu>& phonemes, std::string& erreur);

// Where one unit occurs: phonemes [debut, fin) of the sequence searched.
struct Occurrence {
    std::size_t debut = 0;
    std::size_t fin = 0;
    bool franchitMot = false;  // the unit starts in one word and ends in the next
};

// For each unit (in the order given, a unit being its phoneme sequence as the
// table gives it), every place its phonemes occur in suite, in order, overlaps
// included. Occurrences may straddle a word boundary: French runs a word's last
// consonant into the next word's vowel (enchaînement, liaison) and says it as
// inside a word, so "lac immense" holds "k i"; franchitMot tells them apart for
// whoever prefers the others. They never run across a pause. A pause unit (its
// first phoneme a name beginning with '_') and an empty one have no occurrence.
std::vector<std::vector<Occurrence>> trouverOccurrences(const std::vector<std::vector<std::string>>& unites,
                                                        const std::vector<PhonemeLu>& suite);

}  // namespace voxcat
