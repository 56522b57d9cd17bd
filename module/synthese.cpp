// SPDX-License-Identifier: GPL-3.0-or-later
// A sentence said: respelled, rendered in memory from the voice's units, then speed, pitch and volume.
#include "synthese.h"

#include <sonic.h>

#include <cmath>

#include "canal.h"
#include "epeler.h"

namespace voxcat {

double facteurVitesse(int vitesse) {
    // Above the voice's own pace sonic keeps speech clear to about ×3 and
    // beyond, where screen reader users go; below, ×0.5 is slow enough.
    return vitesse >= 0 ? std::pow(3.2, vitesse / 100.0) : std::pow(2.0, vitesse / 100.0);
}

double facteurHauteur(int hauteur) { return std::pow(2.0, hauteur / 200.0); }

double facteurVolume(int volume) { return (volume + 100) / 200.0; }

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

bool Synthese::dire(const std::string& dossier, std::string_view texte, const Reglages& reglages, bool capitale,
                    std::vector<std::int16_t>& sortie, std::string& erreur) {
    const auto it = voix_.find(dossier);
    if (it == voix_.end()) {
        erreur = "voix non chargée: " + dossier;
        return false;
    }
    std::string paires;
    if (!epeler(std::string(texte), paires, erreur)) return false;

    const std::size_t debut = sortie.size();
    RenduMemoire rendu(*it->second);
    Faute faute;
    const bool rendu_ok = rendu.rendre(paires, sortie, faute);
    if (!rendu_ok) {
        erreur = messageFaute(faute);
        if (!erreur.empty() && erreur.back() == '\n') erreur.pop_back();
    }

    const float vitesse = static_cast<float>(facteurVitesse(reglages.vitesse));
    const float hauteur = static_cast<float>(facteurHauteur(reglages.hauteur) * (capitale ? 1.3 : 1.0));
    const float volume = static_cast<float>(facteurVolume(reglages.volume));
    if (vitesse == 1.0f && hauteur == 1.0f && volume == 1.0f) return rendu_ok;
    const std::size_t n = sortie.size() - debut;
    if (n == 0) return rendu_ok;

    sonicStream flux = sonicCreateStream(tauxEchantillonnage, 1);
    if (!flux) {
        erreur = "mémoire épuisée";
        return false;
    }
    sonicSetSpeed(flux, vitesse);
    sonicSetPitch(flux, hauteur);
    sonicSetVolume(flux, volume);
    std::vector<short> entree(sortie.begin() + static_cast<std::ptrdiff_t>(debut), sortie.end());
    sortie.resize(debut);
    sonicWriteShortToStream(flux, entree.data(), static_cast<int>(n));
    sonicFlushStream(flux);
    short bloc[4096];
    int lus;
    while ((lus = sonicReadShortFromStream(flux, bloc, 4096)) > 0) sortie.insert(sortie.end(), bloc, bloc + lus);
    sonicDestroyStream(flux);
    return rendu_ok;
}

}  // namespace voxcat
