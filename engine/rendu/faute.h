// SPDX-License-Identifier: GPL-3.0-or-later
// Why a stage stopped, and the message main prints for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace voxcat {

struct Faute {
    // texte: the text file could not be opened or read, which is not reported.
    // voix: nom is a directory that holds no voice.
    enum Genre { aucune, fichier, texte, tropLong, voix } genre = aucune;
    std::string nom;                 // the file that could not be opened, read or written
    std::string raison;              // with fichier, why, when it is told
    std::uint64_t echantillons = 0;  // with tropLong: the count the header cannot hold
};

// Records why a stage stopped; returns false, so that a stage ends with
// `return echouer(...)`.
inline bool echouer(Faute& faute, Faute::Genre genre, const std::string& nom, const std::string& raison = "") {
    faute.genre = genre;
    faute.nom = nom;
    faute.raison = raison;
    return false;
}

// A file that cannot be opened, read or written.
inline Faute fauteFichier(const std::string& nom) {
    Faute faute;
    echouer(faute, Faute::fichier, nom);
    return faute;
}

// The one wording of a file that cannot be used, without a line end:
// "Ce fichier ne va pas NOM", then ": RAISON" when one is given.
std::string messageFichier(const std::string& nom, const std::string& raison = "");

// The message main prints for a fault (empty for texte), with its line end.
std::string messageFaute(const Faute& faute);

// For a program's main: prints the fault's message on flux and gives the
// exit status of a failure.
int signaler(const Faute& faute, std::FILE* flux = stderr);

}  // namespace voxcat
