// SPDX-License-Identifier: GPL-3.0-or-later
// The front end's phonemes of a text, words apart by spaces, pauses left out: what the tests compare.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonemes.h"

inline std::string sonsLus(const std::string& texte) {
    std::vector<voxcat::PhonemeLu> p;
    std::string erreur;
    EXPECT_TRUE(voxcat::lirePhonemes(texte, p, erreur)) << erreur;
    std::string s;
    for (const auto& ph : p)
        if (ph.nom != voxcat::nomPause) s += (ph.debutMot && !s.empty() ? " " : "") + ph.nom;
    return s;
}
