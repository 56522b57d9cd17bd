// SPDX-License-Identifier: GPL-3.0-or-later
// How a screen reader's text is read aloud: punctuation, letters, keys, capitals, sentences.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace voxcat {

enum class Ponctuation { aucune, quelques, plupart, toute };  // none, some, most, all
enum class Capitales { aucune, mot, hauteur };                // none, spell, icon

// A stretch of text said in one go; capitale: said higher (a capital letter
// with Capitales::hauteur).
struct Segment {
    std::string texte;
    bool capitale = false;
};

// The text with the punctuation the level names said as words ("virgule",
// "arobase"...). A sign that ends a clause keeps its pause: its name comes
// before it. aucune leaves the text as it is.
std::string direPonctuation(std::string_view texte, Ponctuation niveau);

// Letter by letter: each character by its French name ("bé", "e accent
// aigu", "virgule"), spaces as "espace"; capitals as Capitales asks.
std::vector<Segment> epelerTexte(std::string_view texte, Capitales capitales);

// A key as speech-dispatcher names it ("a", "space", "control_alt_delete",
// "kp-enter", "f5") said in French.
std::vector<Segment> direTouche(std::string_view touche, Capitales capitales);

// A sentence to say in one go, and the pause after it: what the respeller
// puts after its closing sign within a text (400 ms after . ! ? …, 300 after a
// comma), so that a text said sentence by sentence keeps its pauses, between
// messages too.
struct PhraseCoupee {
    std::string texte;
    int pause = 0;  // milliseconds
};

// The text cut into sentences, each kept with its closing sign: after . ! ? or
// … followed by a space, where finDePhrase ends a sentence. A sentence longer than maximum bytes is cut after a
// comma, or else a space (at worst anywhere between two UTF-8 characters). Pieces
// with nothing to say (spaces only) are dropped.
std::vector<PhraseCoupee> couperPhrases(std::string_view texte, std::size_t maximum = 300);

}  // namespace voxcat
