// SPDX-License-Identifier: GPL-3.0-or-later
// A message's texts to samples, with speech-dispatcher's rate, pitch and volume.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diretexte.h"
#include "memoire.h"

namespace voxcat {

// speech-dispatcher's settings as it sends them: -100..100 each.
struct ReglagesDuServeur {
    int vitesse = 0;
    int hauteur = 0;
    int etendue = 0;   // pitch_range: -100 is a flat voice, with no intonation
    int volume = 100;  // speech-dispatcher's default: full loudness
};

// The settings as the prosody stage takes them: speed ×0.5 (-100) to ×3.2
// (+100), pitch half an octave down or up (and a third higher for a capital
// letter said by its pitch), volume 0 (-100), 1 (0: the voice's standard
// loudness) to 2 (+100), as espeak-ng's module does.
Reglages reglagesProsodie(const ReglagesDuServeur& serveur, bool capitale);

// Whether the voice in dossier can be read: its units, its marks and its
// database, read aside and let go; false with the reason (the file, and its
// line).
bool voixLisible(const std::string& dossier, std::string& erreur);

// The voices, each read once when first asked for, and kept with what the
// one path from text to sound needs of them (marks, database, search
// tables), so that no message reads them again.
class Synthese {
public:
    // The voice directory, read now if it was not yet; false with the reason.
    bool charger(const std::string& dossier, std::string& erreur);

    // The voice of dossier, charger'd first; null otherwise.
    const VoixEnMemoire* voix(const std::string& dossier) const;

private:
    std::map<std::string, std::unique_ptr<VoixEnMemoire>> voix_;
};

// The texts of one message said one after another through ParoleEnPieces,
// cut where couperTexte cuts (the message's first sentence after its first
// clause too, as dire cuts it), each piece's sound handed to recevoir as it is
// finished; respelling goes through libespeak-ng, which keeps global state:
// one message at a time.
class Elocution {
public:
    using Recevoir = std::function<void(std::vector<std::int16_t>&&)>;
    Elocution(const VoixEnMemoire& voix, Recevoir recevoir);
    ~Elocution();

    // Says texte with reglages, going on from what the message said before
    // (settings that change end the text before, as clore does). False, with
    // the reason, for a piece that could not be said: the pieces after it are
    // said still. arret ends it early: checked between pieces, and while a
    // piece said from a database is chosen.
    bool dire(std::string_view texte, const Reglages& reglages, const std::atomic<bool>& arret,
              std::string& erreur);

    // Ends the text being said: what the speed still holds, and the pause its
    // last punctuation asks for, as before a mark, a break or the message's end.
    void clore();

private:
    const VoixEnMemoire& voix_;
    Recevoir recevoir_;
    std::unique_ptr<ParoleEnPieces> parole_;
    Reglages reglages_;
    std::vector<std::int16_t> avant_;  // the head of a text that has not yet said a word
    bool dejaDit_ = false;              // a word of the message went out

    void remettre(std::vector<std::int16_t>& son);
};

}  // namespace voxcat
