// SPDX-License-Identifier: GPL-3.0-or-later
// A sentence said through the one path from text to samples, with the voice kept in memory.
#include "synthese.h"

#include <cmath>

namespace voxcat {

Reglages reglagesProsodie(const ReglagesDuServeur& serveur, bool capitale) {
    Reglages r;
    // Above the voice's own pace sonic keeps speech clear to ×3 and beyond,
    // where screen reader users go; below, half the pace is slow enough.
    r.vitesse = serveur.vitesse >= 0 ? std::pow(3.2, serveur.vitesse / 100.0) : std::pow(2.0, serveur.vitesse / 100.0);
    r.hauteur = std::pow(2.0, serveur.hauteur / 200.0) * (capitale ? 1.3 : 1.0);
    r.volume = (serveur.volume + 100) / 200.0;
    r.monotone = serveur.etendue <= -100;
    return r;
}

bool Synthese::charger(const std::string& dossier, std::string& erreur) {
    if (voix_.count(dossier)) return true;
    auto voix = std::make_unique<VoixEnMemoire>();
    Faute faute;
    if (!voix->charger(dossier, faute)) {
        erreur = messageFaute(faute);
        if (!erreur.empty() && erreur.back() == '\n') erreur.pop_back();
        return false;
    }
    voix_[dossier] = std::move(voix);
    return true;
}

bool Synthese::dire(const std::string& dossier, std::string_view texte, const Reglages& reglages,
                    std::vector<std::int16_t>& sortie, std::string& erreur) {
    const auto it = voix_.find(dossier);
    if (it == voix_.end()) {
        erreur = "voix non chargée: " + dossier;
        return false;
    }
    std::vector<std::int16_t> son;
    if (!direTexte(*it->second, std::string(texte), reglages, son, erreur)) return false;
    sortie.insert(sortie.end(), son.begin(), son.end());
    return true;
}

}  // namespace voxcat
