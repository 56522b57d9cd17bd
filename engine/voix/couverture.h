// SPDX-License-Identifier: GPL-3.0-or-later
// Where a voice's units occur in running French speech: the phonemes of a text, and each unit found in them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "phonemes.h"

namespace voxcat {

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

// How many times each unit occurs in each text as libespeak-ng reads it:
// comptes[t][u] for text t and unit u (see trouverOccurrences). False, with
// the reason, when libespeak-ng cannot start. One thread at a time.
bool compterUnites(const std::vector<std::vector<std::string>>& unites, const std::vector<std::string>& textes,
                   std::vector<std::vector<int>>& comptes, std::string& erreur);

// A sentence worth reading: its index, and the units it brings that were
// still wanted (each index of unit once, however often it says it).
struct PhraseUtile {
    std::size_t phrase = 0;
    std::vector<std::size_t> unites;
};

// The sentences to read so that each unit is said besoin times, chosen
// greedily: first the sentence that adds the most occurrences still wanted
// (ties to the first given), then the next given those, until nothing more
// is wanted, no sentence adds any, or maximum sentences are chosen (0: no
// limit). comptes[p][u] counts unit u in candidate sentence p; dejaDites[u]
// counts what was said before (an empty vector: nothing); a unit said by no
// sentence stays wanted. When elaguer, a sentence the others chosen make
// unneeded is dropped afterwards (the last added tried first).
std::vector<PhraseUtile> choisirPhrases(const std::vector<std::vector<int>>& comptes, std::vector<int> dejaDites,
                                        int besoin, std::size_t maximum = 0, bool elaguer = false);

}  // namespace voxcat
