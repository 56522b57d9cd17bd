// SPDX-License-Identifier: GPL-3.0-or-later
// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#pragma once

#include <cstdint>
#include <cstdio>

#include "faute.h"
#include "plan.h"

namespace voxcat {

// What the assembly learns of "tampon.dp" on the way, for the renderer.
struct Releve {
    std::uint64_t echantillons = 0;  // the samples it renders to, as the header pass counts them
    // Given empty, receives the plan of "tampon.dp"; given up when it could
    // not be made whole.
    Plan* plan = nullptr;
};

// Creates "tampon.dp" afresh with its preamble, the pair (rest level, 2).
bool creerTampon(Faute& faute);

// Before creerTampon: voxcat's outputs by their fixed names never replace
// what it reads, the text (when given) or a unit of the working directory
// that a link "tampon.dp" or "rendu1.wav" leads to.
void refuserLesLus(const char* texte);

// Reads the text file, prints a trace line per character but the line feed
// on trace, and appends the unit of every letter pair and every space to
// "tampon.dp". A unit that cannot be read or appended ends the run there,
// with everything before it in "tampon.dp" and on trace.
bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute, Releve* releve = nullptr);

// voxcat's run after creerTampon: the text's units appended to "tampon.dp"
// with the trace lines on trace, then "rendu1.wav" rendered from it, the
// count and the plan of units taken from the assembly (the plan's scratch
// file goes with the process).
bool parlerFichier(const char* chemin, std::FILE* trace, Faute& faute);

}  // namespace voxcat
