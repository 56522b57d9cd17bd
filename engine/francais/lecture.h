// SPDX-License-Identifier: GPL-3.0-or-later
// How a screen reader's text is read aloud: punctuation, letters, keys, capitals.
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

// The same with the signs said from quelques up chosen by the user (UTF-8,
// as espeak-ng's module takes its list): those signs are said at quelques
// and above, the level's own others only at toute. An empty list: the
// level's own.
std::string direPonctuation(std::string_view texte, Ponctuation niveau, std::string_view quelques);

// Letter by letter: each character by its French name ("bé", "e accent
// aigu", "virgule"), spaces as "espace"; capitals as Capitales asks.
std::vector<Segment> epelerTexte(std::string_view texte, Capitales capitales);

// A key as speech-dispatcher names it ("a", "space", "control_alt_delete",
// "kp-enter", "f5") said in French.
std::vector<Segment> direTouche(std::string_view touche, Capitales capitales);

}  // namespace voxcat
