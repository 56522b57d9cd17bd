// The messages of the faults that stop a stage.
#include "faute.h"

#include "rendu.h"

namespace voxcat {

std::string messageFaute(const Faute& faute) {
    if (faute.genre == Faute::texte || faute.genre == Faute::aucune) return "";
    if (faute.genre == Faute::tropLong)
        return "Trop long: " + faute.nom + " donnerait " + std::to_string(faute.echantillons) +
               " echantillons, un fichier WAV en tient au plus " + std::to_string(maxEchantillons) + "\n";
    if (faute.genre == Faute::voix) return "Pas de voix dans " + faute.nom + " (espace.dp manque)\n";
    return "Ce fichier ne va pas " + faute.nom + "\n";
}

}  // namespace voxcat
