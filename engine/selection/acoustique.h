// SPDX-License-Identifier: GPL-3.0-or-later
// How each phone of the database sounds against the groups its phoneme's occurrences form by context: the acoustic target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arbre.h"
#include "base.h"
#include "contexte.h"

namespace voxcat {

// Beside base.index, built with it from its cepstra:
//   "voxcat-acoustique 1\n", the index's phone count and names (as a check),
//   then per name: its phones' count m, its tree (ecrireArbre), the byte's
//   worth of distance (f32), and m rows of one byte per leaf, the distance
//   of each of its phones (in the index's order) to each leaf's centre.
constexpr const char* fichierAcoustique = "base.acoustique";
constexpr int versionAcoustique = 1;
// A phone as the tree groups it: the mel cepstrum at its start, in its
// middle and at its end (c1..c12 of the shared mel analysis; the edges' as
// the index holds them, the middle's from the recording).
constexpr int dimensionAcoustique = 3 * dimensionCepstre;

// Each phoneme's occurrences grouped by a tree over their contexts; per phone,
// its distance to the centre of every group of its phoneme.
class Acoustique {
public:
    std::vector<ArbreRegression> arbres;  // per name of the index; a tree of nothing for the pause
    std::vector<float> echelles;          // per name: the distance one byte is worth, in the phoneme's spread
    std::vector<std::uint32_t> rangees;   // per phone: where its row starts in distances; aucuneRangee for none
    std::vector<std::uint8_t> distances;
    static constexpr std::uint32_t aucuneRangee = 0xFFFFFFFF;

    bool vide() const { return arbres.empty(); }
    // The group a wanted phoneme (a name's number) falls in by its context; -1 for none.
    int feuille(int nom, const Contexte& c) const {
        return nom >= 0 && static_cast<std::size_t>(nom) < arbres.size() ? arbres[nom].feuille(c) : -1;
    }
    // Phone's distance to the centre of its phoneme's group feuille: the mean
    // over the three frames of their mel cepstral distances (the middle's
    // weighing three times each edge's), in units of the
    // phoneme's spread (its occurrences' mean distance to their own group's centre).
    double distance(std::uint32_t phone, int nom, int feuille) const {
        return static_cast<double>(distances[rangees[phone] + static_cast<std::uint32_t>(feuille)]) * echelles[nom];
    }
};

// Every phone's description, dimensionAcoustique values each, indexed as
// base.phones: its recordings decoded from dossier's base.sons. False with
// the file named in erreur when one cannot be read.
bool decrireBase(const BaseVoix& base, const std::string& dossier, std::vector<float>& descriptions,
                 std::string& erreur);

// The groups of base's phones from their descriptions, every phoneme but the
// pause (reproducible: the same bytes from the same descriptions).
Acoustique construireAcoustique(const BaseVoix& base, const std::vector<float>& descriptions);

std::string ecrireAcoustique(const Acoustique& a, const BaseVoix& base);
// Reads the bytes of base's file, checking them against base (phone count,
// names, each phoneme's phones) and themselves (lireArbre, a tree's dimension,
// rows as long as its leaves). False with the reason in French.
bool lireAcoustique(const std::string& octets, const BaseVoix& base, Acoustique& a, std::string& raison);

// ecrireFichierAcoustique (base.h, which ecrireBase calls) builds base's groups and writes them into dossier.
// Reads dossier's file for base (nothing for a voice without a database).
// A database without it, or a file lireAcoustique refuses: false with the file named.
bool chargerAcoustique(const std::string& dossier, const BaseVoix& base, Acoustique& a, std::string& erreur);

}  // namespace voxcat
