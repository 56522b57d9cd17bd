// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the prosody model's reader: any bytes read as prosodie.arbres for a
// small database; a model it accepts, written again, reads again as the same
// model (its bytes may differ: a leaf's unused fields are not read), and every
// context it is asked about ends in a leaf whose values speech can have.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "contexte.h"
#include "modeleprosodique.h"
#include "petite_base.h"

// Two recordings: "_ t a m a _" twice.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    static const voxcat::BaseVoix base = petiteBase({{0, 1, 2, 3, 2, 0}, {0, 1, 2, 3, 2, 0}});
    static const std::vector<voxcat::Contexte> contextes = voxcat::contextesBase(base);
    const std::string octets(reinterpret_cast<const char*>(data), taille);
    voxcat::ModeleProsodie m;
    std::string raison;
    if (!voxcat::lireProsodie(octets, base, m, raison)) {
        if (raison.empty() || !m.vide()) __builtin_trap();
        return 0;
    }
    {
        const std::string ecrit = voxcat::ecrireProsodie(m);
        voxcat::ModeleProsodie encore;
        if (!voxcat::lireProsodie(ecrit, base, encore, raison) || voxcat::ecrireProsodie(encore) != ecrit) __builtin_trap();
    }
    for (const voxcat::Contexte& c : contextes) {
        const voxcat::ProsodiePhone p = m.predire(c);
        if (!std::isfinite(p.duree) || std::fabs(p.duree) > 10) __builtin_trap();
        for (float v : p.demiTons)
            if (!std::isfinite(v) || std::fabs(v) > 36) __builtin_trap();
    }
    return 0;
}
