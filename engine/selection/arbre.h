// SPDX-License-Identifier: GPL-3.0-or-later
// A regression tree over phone contexts (CART): built by variance reduction, written compactly, read with every check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "contexte.h"
#include "octets.h"

namespace voxcat {

// "Is the trait v" (egal), or "is it at most v" (auPlus, for ordered traits).
struct QuestionArbre {
    Trait trait = traitPhoneme;
    bool auPlus = false;
    std::int16_t valeur = 0;
    bool repond(const Contexte& c) const { return auPlus ? c[trait] <= valeur : c[trait] == valeur; }
};

// A node asks its question and sends a context to oui or non (nodes after
// it: a tree has no cycle); a leaf has feuille >= 0 and no children.
struct NoeudArbre {
    QuestionArbre question;
    std::int32_t oui = -1, non = -1;
    std::int32_t feuille = -1;
};

// Each leaf keeps the centre (mean) of its targets, vectors of dimension
// values, and how many it grouped.
struct ArbreRegression {
    int dimension = 0;
    std::vector<NoeudArbre> noeuds;      // noeuds[0] the root; none for a tree of nothing
    std::vector<float> centres;          // feuilles() * dimension
    std::vector<std::uint32_t> effectifs;

    int feuilles() const { return static_cast<int>(effectifs.size()); }
    // The leaf a context falls in; -1 for a tree of nothing.
    int feuille(const Contexte& c) const;
    const float* centre(int f) const { return centres.data() + static_cast<std::size_t>(f) * dimension; }
};

struct ReglagesArbre {
    std::size_t feuilleMin = 10;   // targets a leaf holds at least
    double gainMin = 0.01;         // a split takes at least this fraction of the whole set's sum of squares away
    int profondeurMax = 12;
    std::vector<Trait> traits;     // the traits asked about; empty for all
    // Every value an ordered trait has in the set is a threshold; every
    // value a named one has, a question. Ties go to the first trait, then
    // the lower value, so the tree is the same bytes from the same set.
};

// The tree of contextes[k] -> cibles[k * dimension ... + dimension): each
// node split by the question that most reduces the sum of squared distances
// to the centres, while both sides keep feuilleMin and the gain reaches gainMin.
// poids, when given, weighs each target (the centres are weighted means).
ArbreRegression construireArbre(const std::vector<Contexte>& contextes, const std::vector<float>& cibles, int dimension,
                                const ReglagesArbre& reglages, const std::vector<float>* poids = nullptr);

// The tree appended to octets: dimension, nodes, leaves (u32 each), then per
// node trait (u8, 255 for a leaf), auPlus (u8), valeur (i16), oui, non (i32;
// a leaf's number in oui), then per leaf its count (u32) and centre (f32s).
// Little-endian.
void ecrireArbre(const ArbreRegression& a, std::string& octets);
// Reads a tree at position (moved past it), checking counts against the
// bytes left, nodes inside the tree and after their parent, each reached
// once, leaves numbered once each, known traits, finite centres; false with
// the reason in French. dimensionMax bounds what the caller accepts.
bool lireArbre(const std::string& octets, std::size_t& position, ArbreRegression& a, std::string& raison,
               int dimensionMax = 256);

// The version line "nom version\n" of the files that hold trees.
std::string ligneVersion(const std::string& nom, int version);
// The line at the start of octets; position past it. False with "pas un fichier NOM" or "version V inconnue (...)".
bool lireLigneVersion(const std::string& octets, const std::string& nom, int version, std::size_t& position,
                      std::string& raison);

// A file of trees beside a voice's index: written whole or not at all, and
// read back (at most maxOctets). False naming the file in erreur; a missing
// one with the way to make the voice again (a voice built before it).
bool ecrireFichierArbres(const std::string& chemin, const std::string& octets, std::string& erreur);
bool lireFichierArbres(const std::string& chemin, std::size_t maxOctets, std::string& octets, std::string& erreur);

}  // namespace voxcat
