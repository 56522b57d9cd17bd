// Why a stage stopped, and the message main prints for it.
#pragma once

#include <cstdint>
#include <string>

namespace voxcat {

struct Faute {
    // texte: the text file could not be opened or read, which is not reported.
    // voix: nom is a directory that holds no voice.
    enum Genre { aucune, fichier, texte, tropLong, voix } genre = aucune;
    std::string nom;                 // the file that could not be opened, read or written
    std::uint64_t echantillons = 0;  // with tropLong: the count the header cannot hold
};

// Records why a stage stopped; returns false, so that a stage ends with
// `return echouer(...)`.
inline bool echouer(Faute& faute, Faute::Genre genre, const std::string& nom) {
    faute.genre = genre;
    faute.nom = nom;
    return false;
}

// The message main prints for a fault (empty for texte).
std::string messageFaute(const Faute& faute);

}  // namespace voxcat
