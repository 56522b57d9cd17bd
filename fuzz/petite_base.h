// SPDX-License-Identifier: GPL-3.0-or-later
// A small database for the harnesses of the files built beside an index:
// four names ("_", "t", "a", "m"), each recording's phones 1600 samples long.
#pragma once

#include <cstdint>
#include <vector>

#include "base.h"

inline voxcat::BaseVoix petiteBase(const std::vector<std::vector<std::uint16_t>>& enregistrements) {
    voxcat::BaseVoix b;
    b.frequence = 16000;
    b.noms = {"_", "t", "a", "m"};
    for (const auto& noms : enregistrements) {
        voxcat::EnregistrementBase e;
        e.premierPhone = static_cast<std::uint32_t>(b.phones.size());
        std::uint32_t t = 0;
        for (std::uint16_t nom : noms) {
            voxcat::PhoneBase p;
            p.nom = nom;
            p.debut = t;
            p.fin = t += 1600;
            b.phones.push_back(p);
        }
        e.phones = static_cast<std::uint32_t>(noms.size());
        e.echantillons = t;
        b.enregistrements.push_back(e);
    }
    return b;
}
