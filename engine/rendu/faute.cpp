// SPDX-License-Identifier: GPL-3.0-or-later
// The messages of the faults that stop a stage.
#include "faute.h"

#include <cstdlib>

#include "rendu.h"

namespace voxcat {

std::string messageFichier(const std::string& nom, const std::string& raison) {
    return "Ce fichier ne va pas " + nom + (raison.empty() ? "" : ": " + raison);
}

// The genre fichier has no test of its own: it is what remains after the others, so a new Genre
// without a branch here would be worded as a file that cannot be used.
std::string messageFaute(const Faute& faute) {
    if (faute.genre == Faute::texte || faute.genre == Faute::aucune) return "";
    // echouer leaves echantillons untouched, so the count has to be set apart from it.
    if (faute.genre == Faute::tropLong)
        return "Trop long: " + faute.nom + " donnerait " + std::to_string(faute.echantillons) +
               " echantillons, un fichier WAV en tient au plus " + std::to_string(maxEchantillons) + "\n";
    if (faute.genre == Faute::voix) return "Pas de voix dans " + faute.nom + " (espace.dp manque)\n";
    return messageFichier(faute.nom, faute.raison) + "\n";
}

int signaler(const Faute& faute, std::FILE* flux) {
    std::fputs(messageFaute(faute).c_str(), flux);
    // An empty message prints nothing, but the status returned is a failure all the same.
    std::fflush(flux);
    return EXIT_FAILURE;
}

}  // namespace voxcat
