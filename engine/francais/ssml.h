// SPDX-License-Identifier: GPL-3.0-or-later
// The SSML a message arrives in, read into text, index marks and pauses.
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
};

// Reads a message: <mark name="..."/> gives a mark, <break time="..."/> or
// <break strength="..."/> a pause, <say-as interpret-as="characters"> (or
// "spell-out") text to spell letter by letter; <p> and <s> end a sentence
// (a pause of 400 ms, or of 0 ms when the text closed with . ! ? or …);
// every other tag is dropped with its markup, comments and processing
// instructions too, and CDATA is text. XML's five entities and character
// references are decoded. Anything malformed (a '<' that never closes, a
// bad attribute, an unknown entity) is read as text; avertissement then says
// what, for the log, and is empty otherwise. Text pieces that follow one
// another are joined.
std::vector<Morceau> lireSsml(std::string_view message, std::string& avertissement);

// The longest pause a <break> may ask for; longer ones are cut to it.
constexpr int silenceMaximal = 10000;

}  // namespace voxcat
