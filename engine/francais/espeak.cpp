// SPDX-License-Identifier: GPL-3.0-or-later
// libespeak-ng started once for the whole process.
#include "espeak.h"

#include <espeak-ng/speak_lib.h>

namespace voxcat {

int demarrerEspeak() {
    // Phoneme events on for whoever synthesises to align; reading phonemes
    // from text does not depend on them.
    static const int frequence = [] {
        const int f = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                        espeakINITIALIZE_PHONEME_EVENTS | espeakINITIALIZE_DONT_EXIT);
        return f > 0 ? f : 0;
    }();
    return frequence;
}

}  // namespace voxcat
