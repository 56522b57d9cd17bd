// SPDX-License-Identifier: GPL-3.0-or-later
// A text as people give it (plain or SSML) read into what is to be said: the front end's one entry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lexique.h"
#include "ssml.h"

namespace voxcat {

// How an error of lireDocument on malformed SSML begins: the caller's fault, not the voice's.
inline constexpr std::string_view ssmlMalForme = "SSML mal formé";

enum class GenreTexte {
    automatique,  // SSML when it opens with <speak (after blanks and an XML declaration), else plain text
    texte,
    ssml,
};

// SSML by its opening: <speak, after blanks, a byte-order mark, an XML declaration and comments.
bool estSsml(std::string_view texte);

// Reads texte into the pieces to say, in order: SSML read (strictly, or as
// the speech module reads it when !strict: what it can), every text piece
// then normalised (normalisation.h) and given the lexicon's pronunciations
// (lexique may be null), so that what reaches libespeak-ng is words.
// Plain text is one piece. The private-use characters that carry phonemes
// in the text (phonemes.h) are the front end's own: a text's own are
// blanked first. False, with where and why in erreur ("ligne L, colonne C :
// ..."), for malformed SSML read strictly.
bool lireDocument(std::string_view texte, GenreTexte genre, const Lexique* lexique, std::vector<Morceau>& morceaux,
                  std::string& erreur, bool strict = true);

// One text piece as lireDocument makes it: normalisation, then the lexicon (if any).
std::string preparerTexte(std::string_view texte, const Lexique* lexique);

}  // namespace voxcat
