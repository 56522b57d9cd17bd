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
#include "elocution.h"
#include "memoire.h"

namespace voxcat {

// speech-dispatcher's settings as it sends them: -100..100 each.
struct ReglagesDuServeur {
    int vitesse = 0;
    int hauteur = 0;
    int etendue = 0;   // pitch_range: -100 a flat voice, 0 the voice's own range, 100 wider
    int volume = 100;  // speech-dispatcher's default: full loudness
};

// The settings as the prosody stage takes them: speed ×0.5 (-100) to ×3.2
// (+100), pitch half an octave down or up (and a third higher for a capital
// letter said by its pitch: hausseCapitale, 0.3 a third higher), volume 0
// (-100), 1 (0: the voice's standard loudness) to 2 (+100), as espeak-ng's
// module does; the melody's range 0 (-100: flat) to 2 (+100: its moves
// widened up to fourfold, as the prosody stage's elargir does).
Reglages reglagesProsodie(const ReglagesDuServeur& serveur, bool capitale, double hausseCapitale = 0.3);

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

}  // namespace voxcat
