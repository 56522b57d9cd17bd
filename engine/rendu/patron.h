// SPDX-License-Identifier: GPL-3.0-or-later
// Unit files as text, and written whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "fichier.h"

namespace voxcat {

// Parses the text form of a unit file: decimal integers 0..255, optionally
// signed, separated by white space, taken two at a time (level, duration).
// On bad text returns false with a message naming the line and the token.
bool lirePatron(const std::string& texte, std::vector<unsigned char>& octets, std::string& erreur);

// Writes the bytes to nom whole or not at all (remplacerFichier).
bool ecrireEntier(const std::string& nom, const std::vector<unsigned char>& octets);

}  // namespace voxcat
