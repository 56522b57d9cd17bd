// SPDX-License-Identifier: GPL-3.0-or-later
// The sound table (voix/sons.txt): which phonemes each unit of a voice says, read by one set of rules.
#pragma once

#include <string>
#include <vector>

namespace voxcat {

// One line of the table: a unit that says phonemes, or a pause.
struct Son {
    std::string nom;                    // a lowercase letter pair, or "espace" for the space unit
    std::vector<std::string> phonemes;  // as espeak-ng -x names them, without stress; empty for a pause
    int pause = -1;                     // a pause of so many ms, or -1 for a sound
    int ligne = 0;                      // its line in the table, from 1
};

// Reads a table's text. Empty lines and lines starting with # say nothing;
// any other is a unit's name, then its phonemes, or a pause _N (0 to 5000
// ms) alone, each after a single space. A unit is named once. Refuses the
// first line that breaks a rule: false, with "LINE: why" in erreur (in
// French, LINE its number) and sons holding the lines before it.
bool lireSons(const std::string& texte, std::vector<Son>& sons, std::string& erreur);

// The same for a file; erreur names the file and the line ("FILE:LINE: why"),
// or says "Ce fichier ne va pas FILE" when it cannot be read.
bool lireFichierSons(const std::string& chemin, std::vector<Son>& sons, std::string& erreur);

// The table the default voice was cut for, compiled in from voix/sons.txt;
// empty, with the reason in erreur, if that text broke a rule.
const std::vector<Son>& sonsParDefaut(std::string& erreur);

}  // namespace voxcat
