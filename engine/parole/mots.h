// SPDX-License-Identifier: GPL-3.0-or-later
// Word timings: the pipeline's words named from the text said, and written as subtitles (.srt, .vtt) or JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diretexte.h"

namespace voxcat {

// A word heard: its first sample and the one past its last in the speech
// given out (44.1 kHz, from its first sample), and the word as it was said
// (after the front end: "douze" for 12).
struct MotDit {
    std::size_t debut = 0, fin = 0;
    std::string texte;
};
using RecevoirMot = std::function<void(const MotDit&)>;

// The words of a piece of text, as the text spells them: runs of letters
// and digits with the apostrophes and hyphens inside them.
std::vector<std::string> motsDuTexte(std::string_view piece);

// Names the n words the pipeline placed for piece (places, shifted by
// decalage samples) and hands each to recevoir: one to one when the piece
// spells as many; else, where the respelling says more or fewer words than
// the text shows, the piece whole, from the first word's start to the last one's end.
void nommerMots(std::string_view piece, const MotPlace* places, std::size_t n, std::size_t decalage,
                const RecevoirMot& recevoir);

enum class FormatMots { srt, vtt, json };

// The format a file's extension names (.srt, .vtt, .json); false for another.
bool formatMotsDuNom(const std::string& nom, FormatMots& format);

// The words as a subtitle file, a cue per word, or as JSON
// ({"mots": [{"mot", "debut", "fin"}]}, in seconds).
std::string ecrireMots(const std::vector<MotDit>& mots, FormatMots format, double taux = 44100);

}  // namespace voxcat
