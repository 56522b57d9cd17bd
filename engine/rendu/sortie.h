// SPDX-License-Identifier: GPL-3.0-or-later
// Where a program's speech goes as it is made: a file whole or not at all, or a pipe or device in place, in a chosen format.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fichier.h"  // surveillerSignaux

namespace voxcat {

enum class FormatSon { wav, flac, ogg, opus, mp3 };

// A format by its name (wav, flac, ogg, opus, mp3; either case); false for any other.
bool formatDuNom(const std::string& nom, FormatSon& format);

// The format an output's name says by its extension; a name without one
// (-, /dev/null, a FIFO) is WAV. False for an extension no format has.
bool formatDeSortie(const std::string& nom, FormatSon& format);

// The formats known, for messages: "wav, flac, ogg, opus, mp3".
std::string formatsConnus();

// 16-bit mono 44.1 kHz speech written as it comes, through a SortieFichier:
// a regular file whole at finir or not at all, standard output, a device or
// a FIFO in place. A WAV whose length is
// unknown at its start (a pipe) says the longest length a WAV can; a WAV
// file past 4 GiB is written as RF64.
class SortieSon {
public:
    SortieSon();
    ~SortieSon();  // an output not finished is abandoned
    SortieSon(const SortieSon&) = delete;
    SortieSon& operator=(const SortieSon&) = delete;

    // Opens nom for format. entree: the file the text is read from (its
    // stat), or null; an output that is that very file is refused before
    // anything is written. False with the message, naming nom and the reason.
    bool ouvrir(const std::string& nom, FormatSon format, const struct stat* entree, std::string& erreur);

    // Appends n samples. False with the message (the disk full, the file too
    // large, the reader gone); auditeurParti() then says whether the reader of
    // a pipe went away.
    bool ecrire(const std::int16_t* echantillons, std::size_t n, std::string& erreur);

    // Completes the output: its header, its bytes on disk, its final name.
    // False with the message; a regular file is then left as it was.
    bool finir(std::string& erreur);

    // Gives the output up: a regular file is left as it was.
    void abandonner();

    bool auditeurParti() const;

    // For tests of the RF64 path: the samples past which a WAV file becomes RF64.
    static void limiterWav(std::uint64_t echantillons);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};


}  // namespace voxcat
