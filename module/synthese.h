// SPDX-License-Identifier: GPL-3.0-or-later
// One sentence of French text to samples, with speech-dispatcher's rate, pitch and volume.
#pragma once

#include <cstdint>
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

// Whether the voice in dossier can be read: its units and its marks, read
// aside and let go; false with the reason (the file, and its line).
bool voixLisible(const std::string& dossier, std::string& erreur);

// The voices, each read once when first asked for, and the speaking of a
// sentence with one of them. Respelling goes through libespeak-ng, which
// keeps global state: one thread at a time.
class Synthese {
public:
    // The voice directory, read now if it was not yet; false with the reason.
    bool charger(const std::string& dossier, std::string& erreur);

    // Appends the samples of texte (ordinary French) said with the voice of
    // dossier (charger'd first). suite: the text goes on from sentences
    // already said, so the head every rendering starts with (the rest level
    // for two samples) is left out, as in the text rendered whole. False with
    // the reason when it could not be said.
    bool dire(const std::string& dossier, std::string_view texte, const Reglages& reglages, bool suite,
              std::vector<std::int16_t>& sortie, std::string& erreur);

    // Appends a pause of millisecondes (a multiple of 100) as the voice's
    // pause units say it after a sentence within a text: the space unit and
    // one "hh" per 100 ms, shortened by the speed.
    void pause(const std::string& dossier, int millisecondes, const Reglages& reglages,
               std::vector<std::int16_t>& sortie);

private:
    struct Voix {
        std::unique_ptr<VoixEnMemoire> unites;
        std::size_t tete = 0;  // the samples of the head of a rendering with this voice
    };
    std::map<std::string, Voix> voix_;
};

}  // namespace voxcat
