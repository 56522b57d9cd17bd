// SPDX-License-Identifier: GPL-3.0-or-later
// A message said through the one path from text to samples, with the voice kept in memory.
#include "synthese.h"

#include <algorithm>
#include <cmath>

#include "base.h"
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

Elocution::Elocution(const VoixEnMemoire& voix, Recevoir recevoir) : voix_(voix), recevoir_(std::move(recevoir)) {}

Elocution::~Elocution() = default;

void Elocution::remettre(std::vector<std::int16_t>& son) {
    // Held until a word is said: a text with nothing to say gives no sound.
    if (!parole_->aDit()) {
        avant_.insert(avant_.end(), son.begin(), son.end());
        return;
    }
    if (!avant_.empty()) {
        son.insert(son.begin(), avant_.begin(), avant_.end());
        avant_.clear();
    }
    dejaDit_ = true;
    if (!son.empty()) recevoir_(std::move(son));
}

bool Elocution::dire(std::string_view texte, const Reglages& reglages, const std::atomic<bool>& arret,
                     std::string& erreur) {
    const auto memes = [](const Reglages& a, const Reglages& b) {
        return a.vitesse == b.vitesse && a.hauteur == b.hauteur && a.volume == b.volume && a.monotone == b.monotone;
    };
    if (parole_ && !memes(reglages, reglages_)) clore();
    bool ok = true;
    const std::string t(texte);
    std::size_t debut = 0;
    // The message's first words as soon as their clause is rendered, as dire cuts them.
    const bool premiers = !dejaDit_ && (!parole_ || !parole_->aDit());
    for (const std::size_t fin : couperTexte(t, longueurPiece, premiers)) {
        if (arret) break;
        if (!parole_) {
            parole_ = std::make_unique<ParoleEnPieces>(voix_, reglages, dejaDit_, &arret);
            reglages_ = reglages;
        }
        std::vector<std::int16_t> son;
        std::string raison;
        if (parole_->dire(std::string_view(t).substr(debut, fin - debut), son, raison)) {
            remettre(son);
        } else if (arret) {
            break;  // given up half made: nothing of it is said
        } else {
            // What it kept of the text is lost with it; the next piece starts anew.
            if (ok) erreur = raison + ": " + t.substr(debut, std::min<std::size_t>(fin - debut, 60));
            ok = false;
            clore();
        }
        debut = fin;
    }
    return ok;
}

void Elocution::clore() {
    if (!parole_) return;
    std::vector<std::int16_t> son;
    if (parole_->aDit()) {
        parole_->finir(son, true);
        // aDit is false now: what finir gave goes out as the text's last piece.
        dejaDit_ = true;
        if (!son.empty()) recevoir_(std::move(son));
    }
    avant_.clear();
    parole_.reset();
}

}  // namespace voxcat
