// SPDX-License-Identifier: GPL-3.0-or-later
// A message said through the one path from text to samples, with the voice kept in memory.
#include "synthese.h"

#include <algorithm>
#include <cmath>

#include "base.h"
#include "rendu.h"

namespace voxcat {

Reglages reglagesProsodie(const ReglagesDuServeur& serveur, bool capitale, double hausseCapitale) {
    Reglages r;
    // Above the voice's own pace sonic keeps speech clear to ×3 and beyond,
    // where screen reader users go; below, half the pace is slow enough.
    r.vitesse = serveur.vitesse >= 0 ? std::pow(3.2, serveur.vitesse / 100.0) : std::pow(2.0, serveur.vitesse / 100.0);
    r.hauteur = std::pow(2.0, serveur.hauteur / 200.0) * (capitale ? 1 + hausseCapitale : 1.0);
    // As speech-dispatcher's espeak-ng module sets espeak-ng's amplitude
    // (volume + 100): -100 silent, 0 the voice's standard loudness, 100 twice it.
    r.volume = (serveur.volume + 100) / 100.0;
    r.etendue = 1 + std::clamp(serveur.etendue, -100, 100) / 100.0;
    return r;
}

bool voixLisible(const std::string& dossier, std::string& erreur) {
    VoixEnMemoire voix;
    Faute faute;
    if (!voix.charger(dossier, faute)) {
        erreur = messageFaute(faute);
        if (!erreur.empty() && erreur.back() == '\n') erreur.pop_back();
        return false;
    }
    BaseVoix base;
    return lireMarquesVoix(dossier, erreur) && chargerBase(dossier, base, erreur);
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
    // Its marks and its database now, and a voice whose database is damaged refused.
    if (!preparerVoix(dossier, erreur)) return false;
    // A first word said now, not in the first message: libespeak-ng's start,
    // the voice's period marks, the prosody stage's tables and the search's.
    std::vector<std::int16_t> son;
    std::string ignore;
    direTexte(*voix, "a", Reglages{}, son, ignore);
    voix_[dossier] = std::move(voix);
    return true;
}

const VoixEnMemoire* Synthese::voix(const std::string& dossier) const {
    const auto it = voix_.find(dossier);
    return it == voix_.end() ? nullptr : it->second.get();
}

}  // namespace voxcat
