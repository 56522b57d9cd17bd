// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#pragma once

#include <cstdio>

#include "faute.h"

namespace voxcat {

// Creates "tampon.dp" afresh with its preamble, the pair (rest level, 2).
bool creerTampon(Faute& faute);

// Appends the unit file of that name to "tampon.dp", reopened for this unit alone.
bool ajouterUnite(const char* nom, Faute& faute);

// Reads the text file, prints a trace line per character but the line feed
// on trace, and appends the unit of every letter pair and every space.
bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute);

}  // namespace voxcat
