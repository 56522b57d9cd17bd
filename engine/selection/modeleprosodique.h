// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's prosody as the search's target: her phones' durations and F0 by context, two regression trees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arbre.h"
#include "base.h"
#include "contexte.h"

namespace voxcat {

// Beside base.index (docs/selection.md describes it): "voxcat-prosodie 1\n",
// the number of names of the index it was built on (u32), then the duration
// tree and the F0 tree (ecrireArbre).
constexpr const char* fichierProsodie = "prosodie.arbres";
constexpr int versionProsodie = 1;

// A phone's prosody: its length and its melody at its start, middle and
// end, in semitones over its utterance's key (the median pitch of its
// recording's phones): a sitting's or a sentence's level is not the
// phone's, its place in the melody is.
struct ProsodiePhone {
    float duree = 0;                  // ln of seconds; 0 for none
    float demiTons[3] = {0, 0, 0};
    std::uint8_t voise = 0;           // bit k: demiTons[k] is known (voiced there)
};

// Each phone of the database's, indexed as base.phones (a pause's is all
// zeros): its length from the index, its F0 at its edges from the index and
// in its middle from the period marks there.
std::vector<ProsodiePhone> prosodieBase(const BaseVoix& base);
// The same with the F0 at each phone's start and end already in semitones
// over 1 Hz (bords[0], bords[1], indexed as base.phones; 0 unvoiced).
std::vector<ProsodiePhone> prosodieBase(const BaseVoix& base, const std::vector<float>* bords);

struct ModeleProsodie {
    ArbreRegression duree;    // dimension 1: ln s, every phone
    ArbreRegression f0;       // dimension 3: semitones at start, middle, end; phones voiced in their middle
    std::uint32_t noms = 0;   // of the index it was built on

    bool vide() const { return duree.noeuds.empty(); }
    // What the trees say of a phone in context c; zeros where a tree is empty.
    ProsodiePhone predire(const Contexte& c) const;
};

// How the trees are grown; the defaults were chosen on the leave-one-out set.
struct ReglagesProsodie {
    ReglagesArbre duree, f0;
    ReglagesProsodie();
};

// The trees of a database's phones (contextes as contextesBase gives them).
// The same bytes from the same database.
ModeleProsodie apprendreProsodie(const BaseVoix& base, const std::vector<Contexte>& contextes,
                                 const ReglagesProsodie& reglages = ReglagesProsodie{});

std::string ecrireProsodie(const ModeleProsodie& m);

// Reads a model from its bytes: the version line, the trees as lireArbre
// checks them, nothing after them, and consistency with base: the same
// number of names, every name a question asks about among them, a leaf's
// duration and pitch within what speech has. False with the reason (in French).
bool lireProsodie(const std::string& octets, const BaseVoix& base, ModeleProsodie& m, std::string& raison);

// ecrireFichierProsodie (base.h, which ecrireBase calls) grows base's
// model and writes it into dossier, whole or not at all.

// Loads dossier's model for base. A voice without a database: true, m left
// empty. A database without the model, or a model that cannot be read or
// that lireProsodie refuses: false, with the file named in erreur.
bool chargerProsodie(const std::string& dossier, const BaseVoix& base, ModeleProsodie& m, std::string& erreur);

}  // namespace voxcat
