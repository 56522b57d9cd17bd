// SPDX-License-Identifier: GPL-3.0-or-later
// A sentence said through the one path from text to samples, with the voice kept in memory.
#include "synthese.h"

#include <algorithm>
#include <cmath>

#include "rendu.h"

namespace voxcat {

Reglages reglagesProsodie(const ReglagesDuServeur& serveur, bool capitale) {
    Reglages r;
    // Above the voice's own pace sonic keeps speech clear to ×3 and beyond,
    // where screen reader users go; below, half the pace is slow enough.
    r.vitesse = serveur.vitesse >= 0 ? std::pow(3.2, serveur.vitesse / 100.0) : std::pow(2.0, serveur.vitesse / 100.0);
    r.hauteur = std::pow(2.0, serveur.hauteur / 200.0) * (capitale ? 1.3 : 1.0);
    // As speech-dispatcher's espeak-ng module sets espeak-ng's amplitude
    // (volume + 100): -100 silent, 0 the voice's standard loudness, 100 twice it.
    r.volume = (serveur.volume + 100) / 100.0;
    r.monotone = serveur.etendue <= -100;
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
    return lireMarquesVoix(dossier, erreur);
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
    Voix& v = voix_[dossier];
    v.unites = std::move(voix);
    std::vector<std::int16_t> son;
    RenduMemoire(*v.unites).rendre("", son, faute);
    v.tete = son.size();
    // A first word said now, not in the first message: libespeak-ng's start,
    // the voice's period marks and the prosody stage's tables.
    son.clear();
    std::string ignore;
    direTexte(*v.unites, "a", Reglages{}, son, ignore);
    return true;
}

bool Synthese::dire(const std::string& dossier, std::string_view texte, const Reglages& reglages, bool suite,
                    std::vector<std::int16_t>& sortie, std::string& erreur) {
    const auto it = voix_.find(dossier);
    if (it == voix_.end()) {
        erreur = "voix non chargée: " + dossier;
        return false;
    }
    std::vector<std::int16_t> son;
    if (!direTexte(*it->second.unites, std::string(texte), reglages, son, erreur)) return false;
    const std::size_t saut = suite ? std::min(it->second.tete, son.size()) : 0;
    sortie.insert(sortie.end(), son.begin() + static_cast<std::ptrdiff_t>(saut), son.end());
    return true;
}

void Synthese::pause(const std::string& dossier, int millisecondes, const Reglages& reglages,
                     std::vector<std::int16_t>& sortie) {
    std::vector<std::int16_t> son;
    const auto it = voix_.find(dossier);
    Faute faute;
    if (it != voix_.end()) {
        // Less the head every rendering starts with, which the sentence
        // before it already had.
        const std::size_t saut = it->second.tete;
        RenduMemoire rendu(*it->second.unites);
        if (rendu.rendre(" " + std::string(static_cast<std::size_t>(millisecondes / 100) * 2, 'h'), son, faute) &&
            son.size() > saut)
            son.erase(son.begin(), son.begin() + static_cast<std::ptrdiff_t>(saut));
        else
            son.clear();
    }
    if (son.empty()) son.assign(static_cast<std::size_t>(millisecondes) * 441 / 10, sonEntendu(niveauDepart));
    if (reglages.vitesse == 1 && reglages.volume == 1) {
        sortie.insert(sortie.end(), son.begin(), son.end());
        return;
    }
    // Changed as the sentence before it was: as long as the speed makes it,
    // at the level the sentence ended on.
    const auto n = static_cast<std::size_t>(std::lround(static_cast<double>(son.size()) / reglages.vitesse));
    const std::int16_t niveau = sortie.empty() ? static_cast<std::int16_t>(son.front() * reglages.volume) : sortie.back();
    sortie.insert(sortie.end(), n, niveau);
}

}  // namespace voxcat
