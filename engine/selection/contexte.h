// SPDX-License-Identifier: GPL-3.0-or-later
// The context of a phone as the voice's trees ask about it: the same for a phone of the database and a wanted phoneme.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base.h"
#include "phonemes.h"

namespace voxcat {

// What a tree may ask of a phone, each a small integer. Names are numbers
// among the database's (BaseVoix::noms), the pause's at a stretch's edge,
// -1 for a name the database lacks; classes are classePhoneme's, classePause
// for the pause. Positions count from the start (...Debut) or from the end
// (...Fin, 0 for the last) and stop at positionMax.
enum Trait : std::uint8_t {
    traitPhoneme,
    traitClasse,
    traitAvant, traitApres,        // the neighbours' names
    traitAvant2, traitApres2,      // the second neighbours'
    traitClasseAvant, traitClasseApres,
    traitClasseAvant2, traitClasseApres2,
    traitAccent,                   // 1 stressed
    traitPartSyllabe,              // partAttaque, partNoyau, partCoda
    traitPhoneMotDebut, traitPhoneMotFin,        // phones of the word
    traitSyllabeMotDebut, traitSyllabeMotFin,    // syllables (vowels) of the word
    traitMotGroupeDebut, traitMotGroupeFin,      // words of the stretch
    traitSyllabeGroupeDebut, traitSyllabeGroupeFin,
    traitPhoneGroupeDebut, traitPhoneGroupeFin,
    traitGroupeDebut, traitGroupeFin,            // stretches of the utterance
    traitFinGroupe,                // what ends the stretch: finPhrase, finInterieure
    traitQuestion,                 // 1 the utterance asks (0 where unknown, as for a database without its texts)
    nombreTraits
};

constexpr std::int16_t classePause = 8;
constexpr std::int16_t positionMax = 15;
enum : std::int16_t { partAttaque = 0, partNoyau = 1, partCoda = 2 };
enum : std::int16_t { finPhrase = 0, finInterieure = 1 };

// Named values (a name, a class, a part) are asked "is it v"; counts "is it at most v".
bool traitOrdonne(Trait t);
// Its name, for dumps and tests: "phoneme", "classeAvant"...
const char* nomTrait(Trait t);

struct Contexte {
    std::array<std::int16_t, nombreTraits> traits{};
    std::int16_t operator[](Trait t) const { return traits[t]; }
    std::int16_t& operator[](Trait t) { return traits[t]; }
};

// One phone of a stretch between two pauses, as both sides know it.
struct PhoneDuGroupe {
    int nom = -1;      // number among the database's names, -1 none
    int classe = -1;   // classePhoneme
    bool debutMot = false;
    bool accent = false;
};

// How one stretch sits in its utterance.
struct PlaceGroupe {
    int rang = 0, restants = 0;        // stretches before it, after it
    std::int16_t fin = finPhrase;      // finPhrase for the utterance's last stretch, finInterieure before a pause inside
    bool question = false;
};

// The contexts of a stretch's phones, appended to sortie. pause: the pause's
// number among the names (for the edges' neighbours).
void contextesGroupe(const std::vector<PhoneDuGroupe>& groupe, const PlaceGroupe& place, int pause,
                     std::vector<Contexte>& sortie);

// Each phone of the database's context, indexed as base.phones. A recording
// is one utterance; its stretches part at pauses the speaker makes (a pause
// shorter than pauseCourteBase seconds joins the phones around it, as the
// search does). A pause phone gets its name and zeros. questions, when
// given, says per recording whether its text asks.
constexpr double pauseCourteBase = 0.08;
std::vector<Contexte> contextesBase(const BaseVoix& base, const std::vector<bool>* questions = nullptr);

// The contexts of a stretch the search is asked for (no pause in suite),
// names numbered as base's.
std::vector<Contexte> contextesVoulus(const BaseVoix& base, const std::vector<PhonemeLu>& suite,
                                      const PlaceGroupe& place);

}  // namespace voxcat
