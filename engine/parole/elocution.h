// SPDX-License-Identifier: GPL-3.0-or-later
// Texts said one after another as one speech, their settings apart, a pause or a mark between them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "diretexte.h"
#include "memoire.h"
#include "mots.h"

namespace voxcat {

// The texts of one speech said one after another through ParoleEnPieces,
// cut where couperTexte cuts (the speech's first sentence after its first
// clause too, as dire cuts it), each piece's sound handed to recevoir as it is
// finished; respelling goes through libespeak-ng, which keeps global state:
// one speech at a time.
class Elocution {
public:
    using Recevoir = std::function<void(std::vector<std::int16_t>&&)>;
    // enEntier: a piece that cannot be said ends the speech (dire returns
    // false at once, the fault in *faute), rather than being passed over.
    Elocution(const VoixEnMemoire& voix, Recevoir recevoir, bool enEntier = false);
    ~Elocution();

    // Says texte with reglages, going on from what the speech said before
    // (settings that change end the text before, as clore does). False, with
    // the reason, for a piece that could not be said: the pieces after it are
    // said still. arret ends it early: checked between pieces, and while a
    // piece said from a database is chosen.
    bool dire(std::string_view texte, const Reglages& reglages, const std::atomic<bool>& arret,
              std::string& erreur, Faute* faute = nullptr);

    // How far the text being said is said, in bytes: the end of its last piece out.
    std::size_t position() const { return position_; }

    // True once a word of the speech went out.
    bool aDit() const { return dejaDit_ || (parole_ && parole_->aDit()); }

    // Ends the text being said: what the speed still holds, and the pause its
    // last punctuation asks for, as before a mark, a break or the speech's end.
    void clore();

    // Ends the speech: what the speed still holds, without the pause a next
    // text would follow (the speech's end is its end).
    void terminer();

    // Each word said from now on, placed in the samples handed to recevoir
    // (from the first of the speech), once its piece is rendered.
    void suivreMots(RecevoirMot mot) { mot_ = std::move(mot); }

private:
    const VoixEnMemoire& voix_;
    Recevoir recevoir_;
    std::unique_ptr<ParoleEnPieces> parole_;
    Reglages reglages_;
    std::vector<std::int16_t> avant_;  // the head of a text that has not yet said a word
    bool dejaDit_ = false;              // a word of the speech went out
    bool enEntier_ = false;
    std::size_t position_ = 0;
    RecevoirMot mot_;
    std::size_t donnes_ = 0;   // samples handed to recevoir
    std::size_t origine_ = 0;  // where the text being said starts among them

    void fermer(bool avecPause);
    void remettre(std::vector<std::int16_t>& son);
};

}  // namespace voxcat
