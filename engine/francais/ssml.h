// SPDX-License-Identifier: GPL-3.0-or-later
// The SSML a text arrives in, read into text, index marks, pauses and the prosody in force.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace voxcat {

// One piece of a message, in the order it is spoken.
struct Morceau {
    enum Genre { texte, marque, silence, epeler } genre = texte;
    std::string contenu;  // texte, epeler: the text (entities decoded); marque: its name
    int millisecondes = 0;  // silence: its length (0: only where a sentence ends)
    // The prosody of the <prosody> and <emphasis> elements open around the
    // piece, as factors on the caller's own settings (1: unchanged).
    double vitesse = 1, hauteur = 1, volume = 1;
};

// Reads SSML (docs/ssml.md says what each element does):
// - <mark name="..."/> gives a mark; <break time="..."/> or
//   <break strength="..."/> a pause, cut to silenceMaximal;
// - <p> and <s> end a sentence (a pause of 400 ms, or of 0 ms when the text
//   closed with . ! ? or …);
// - <prosody rate pitch volume> and <emphasis level> set the factors of the
//   pieces they hold, restored at their close;
// - <say-as interpret-as="characters"> (spell-out, letters, verbatim) gives
//   text to spell letter by letter; cardinal, ordinal, digits, date (with
//   its format), time and telephone rewrite their content into the form
//   French writes it ("3e", "1 2 3", "3 janvier 2027", "14h30",
//   "06 12 34 56 78"), left as text for the normalisation to say;
// - <sub alias> says the alias instead of its content; <phoneme ph> its
//   phonemes (IPA, or libespeak-ng's names with alphabet="x-espeak"),
//   carried in the text as phonemesDansLeTexte writes them;
// - <desc>, <metadata> and <lexicon> say nothing; every other element,
//   <audio>, <voice> and <lang> among them, is read as its content.
// XML's five entities and character references are decoded; comments and
// processing instructions say nothing, CDATA is text. No DTD is ever read:
// no entity of one is defined, none expanded, none fetched.
// Text pieces that follow one another with the same prosody are joined.
//
// This reading never fails, as the speech module needs: anything malformed
// (a '<' that never closes, a bad attribute, an unknown entity, a value it
// cannot read) is read as text or left out, a DOCTYPE is skipped whole
// (its internal subset too), and avertissement then says what, for the
// log; it is empty otherwise.
std::vector<Morceau> lireSsml(std::string_view message, std::string& avertissement);

// The same reading for a document that must be right, as dire reads one:
// false at the first malformation, with erreur "ligne L, colonne C : why"
// (L and C from 1, C in characters): a tag or comment never closed, a close
// tag that is not the open one's, a bad attribute or value, an unknown
// entity, a stray '<' or '&', a DOCTYPE or other declaration. morceaux is
// then empty.
bool lireSsmlStrict(std::string_view document, std::vector<Morceau>& morceaux, std::string& erreur);

// The longest pause a <break> may ask for; longer ones are cut to it.
constexpr int silenceMaximal = 10000;

// The pitch a <prosody pitch> in hertz is measured against: near the
// voices' median. "+12Hz" is a factor of (120 + 12) / 120.
constexpr double hauteurDeReference = 120;

}  // namespace voxcat
