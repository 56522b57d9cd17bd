// SPDX-License-Identifier: GPL-3.0-or-later
// Texts said one after another through the pipeline's pieces, each piece's sound handed on as it is finished.
#include "elocution.h"

#include <algorithm>
#include <string>

namespace voxcat {

Elocution::Elocution(const VoixEnMemoire& voix, Recevoir recevoir, bool enEntier)
    : voix_(voix), recevoir_(std::move(recevoir)), enEntier_(enEntier) {}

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
    donnes_ += son.size();
    if (!son.empty()) recevoir_(std::move(son));
}

bool Elocution::dire(std::string_view texte, const Reglages& reglages, const std::atomic<bool>& arret,
                     std::string& erreur, Faute* faute) {
    const auto memes = [](const Reglages& a, const Reglages& b) {
        return a.vitesse == b.vitesse && a.hauteur == b.hauteur && a.volume == b.volume && a.monotone == b.monotone &&
               a.etendue == b.etendue;
    };
    if (parole_ && !memes(reglages, reglages_)) clore();
    bool ok = true;
    const std::string t(texte);
    std::size_t debut = 0;
    position_ = 0;
    // The message's first words as soon as their clause is rendered, as dire cuts them.
    const bool premiers = !dejaDit_ && (!parole_ || !parole_->aDit());
    for (const std::size_t fin : couperTexte(t, longueurPiece, premiers)) {
        if (arret) break;
        if (!parole_) {
            parole_ = std::make_unique<ParoleEnPieces>(voix_, reglages, dejaDit_, &arret);
            reglages_ = reglages;
            origine_ = donnes_;
        }
        std::vector<std::int16_t> son;
        std::string raison;
        position_ = fin;
        if (parole_->dire(std::string_view(t).substr(debut, fin - debut), son, raison, faute)) {
            remettre(son);
            const std::vector<MotPlace>& mots = parole_->mots();
            if (mot_ && !mots.empty())
                nommerMots(std::string_view(t).substr(debut, fin - debut), mots.data(), mots.size(), origine_, mot_);
            // Handed on: a book's words were 2 MB of its peak memory on 1 MB of text.
            parole_->oublierMots();
        } else if (arret) {
            break;  // given up half made: nothing of it is said
        } else if (enEntier_) {
            erreur = raison;
            return false;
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

void Elocution::clore() { fermer(true); }

void Elocution::terminer() { fermer(false); }

void Elocution::fermer(bool avecPause) {
    if (!parole_) return;
    std::vector<std::int16_t> son;
    if (parole_->aDit()) {
        parole_->finir(son, avecPause);
        // aDit is false now: what finir gave goes out as the text's last piece.
        dejaDit_ = true;
        donnes_ += son.size();
        if (!son.empty()) recevoir_(std::move(son));
    }
    avant_.clear();
    parole_.reset();
}

}  // namespace voxcat
