// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "faute.h"

namespace voxcat {

// What the assembly learns of "tampon.dp" on the way, for the renderer.
struct Releve {
    std::uint64_t echantillons = 0;  // the samples it renders to, as the header pass counts them
    // Given empty, receives the plan of "tampon.dp" (EtapePlan records);
    // null on return when it could not be written whole.
    std::FILE* plan = nullptr;
};

// Creates "tampon.dp" afresh with its preamble, the pair (rest level, 2).
bool creerTampon(Faute& faute);

// Reads the text file, prints a trace line per character but the line feed
// on trace, and appends the unit of every letter pair and every space to
// "tampon.dp". A unit that cannot be read or appended ends the run there,
// with everything before it in "tampon.dp" and on trace.
bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute, Releve* releve = nullptr);

}  // namespace voxcat
