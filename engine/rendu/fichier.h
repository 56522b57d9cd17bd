// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once, replaced whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "faute.h"

namespace voxcat {

// Reads a stream to its end; false when a read fails.
bool lireTout(std::FILE* f, std::string& contenu);

// Reads a whole file; false when it cannot be opened or read.
bool lireEntier(const std::string& nom, std::string& contenu);

// The most a voice's files may hold: a unit is two bytes per segment, and a
// pair's sound runs to a fraction of a second (some ten kilobytes), so a
// mebibyte is far past any; a marks line runs to a few hundred bytes.
constexpr std::size_t maxOctetsUnite = std::size_t{1} << 20;
constexpr std::size_t maxOctetsMarques = std::size_t{16} << 20;
constexpr std::size_t maxOctetsLigneMarques = std::size_t{64} << 10;

// Reads a whole file of a voice, which may not be what its name says: it is
// opened without waiting (a FIFO with no writer would hold the program for
// good), used only when it is a regular file, and read to at most limite
// bytes, so that neither a device nor a huge or growing file is read without
// end. False with the reason in raison, worded for messageFichier; errno is
// then ENOENT when the file does not exist (a voice may lack a file).
bool lireFichierVoix(const std::string& nom, std::size_t limite, std::string& contenu, std::string& raison);
bool lireFichierVoix(const std::string& nom, std::size_t limite, std::vector<unsigned char>& contenu,
                     std::string& raison);

// Its reading of a file open on fd without waiting, whose size the system
// gave as taille: only a first guess, as the file may grow or shrink while it
// is read; the limit holds on both.
bool lireDescripteurVoix(int fd, std::uintmax_t taille, std::size_t limite, std::vector<unsigned char>& contenu,
                         std::string& raison);

// The mode a file replacing nom gets: nom's own when it exists, else what a
// file created under the umask gets (mkstemp's 0600 is not what a user expects).
mode_t modeDeRemplacement(const std::string& nom);

// Has ecrire write into a temporary file beside nom, then renames it into
// place once ecrire has succeeded and the bytes are on disk: any failure
// leaves nom as it was. An existing nom keeps its mode; a new one gets the
// mode a file created under the umask gets, as with fopen.
bool remplacerFichier(const std::string& nom, const std::function<bool(std::FILE*)>& ecrire);

// The same, and why it failed in faute: ecrire's own fault, or else nom's
// (the temporary file beside it, or the rename, failed).
bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire);

}  // namespace voxcat
