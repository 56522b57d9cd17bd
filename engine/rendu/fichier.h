// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once, replaced whole or not at all.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "faute.h"

namespace voxcat {

// Reads a stream to its end; false when a read fails.
bool lireTout(std::FILE* f, std::string& contenu);

// Reads a whole file; false when it cannot be opened or read.
bool lireEntier(const std::string& nom, std::string& contenu);

// Has ecrire write into a temporary file beside nom, then renames it into
// place once ecrire has succeeded and the bytes are on disk: any failure
// leaves nom as it was. An existing nom keeps its mode; a new one gets the
// mode a file created under the umask gets, as with fopen.
bool remplacerFichier(const std::string& nom, const std::function<bool(std::FILE*)>& ecrire);

// The same, and why it failed in faute: ecrire's own fault, or else nom's
// (the temporary file beside it, or the rename, failed).
bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire);

}  // namespace voxcat
