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

// Writes the bytes to nom whole or not at all (remplacerFichier); errno says
// why it failed.
bool ecrireEntier(const std::string& nom, const std::vector<unsigned char>& octets);

// The same with the fault and its reason; entree: a file read, which nom must not be (or null).
bool ecrireEntier(const std::string& nom, const std::vector<unsigned char>& octets, Faute& faute,
                  const char* entree = nullptr);

// The most a unit's text form may hold: a mebibyte of units is four
// mebibytes of "254 254" lines; the rest is for blanks.
constexpr std::size_t maxOctetsPatron = std::size_t{16} << 20;

}  // namespace voxcat
