// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "faute.h"

namespace voxcat {

// Creates "tampon.dp" afresh with its preamble, the pair (rest level, 2).
bool creerTampon(Faute& faute);

// Reads the text file, prints a trace line per character but the line feed
// on trace, and appends the unit of every letter pair and every space to
// "tampon.dp". A unit that cannot be read or appended ends the run there,
// with everything before it in "tampon.dp" and on trace. When echantillons
// is given, it receives the samples "tampon.dp" renders to, counted on the way.
bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute, std::uint64_t* echantillons = nullptr);

}  // namespace voxcat
