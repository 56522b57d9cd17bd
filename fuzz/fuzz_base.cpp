// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the database's index reader: any bytes read as an index (the first
// four giving base.sons' size); an index it accepts must hold only what the
// selection can walk: every phone, neighbour and mark reached, a search run.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base.h"
#include "selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    if (taille < 4) return 0;
    std::uint32_t tailleSons;
    std::memcpy(&tailleSons, data, 4);
    const std::string octets(reinterpret_cast<const char*>(data) + 4, taille - 4);
    voxcat::BaseVoix base;
    std::string raison;
    if (!voxcat::lireIndex(octets, tailleSons, base, raison)) {
        if (raison.empty()) __builtin_trap();
        return 0;
    }
    // Written again, it reads again (its bytes may differ: a number's spelling is not unique).
    {
        voxcat::BaseVoix encore;
        if (!voxcat::lireIndex(voxcat::ecrireIndex(base), tailleSons, encore, raison)) __builtin_trap();
    }
    const voxcat::Selecteur selecteur(base);
    std::vector<voxcat::PhonemeLu> suite;
    for (std::size_t k = 0; k < base.noms.size() && k < 6; ++k) suite.push_back({base.noms[k], k == 0});
    suite.push_back({"a", false});
    const std::vector<std::int32_t> choix = selecteur.choisir(suite);
    if (choix.size() != suite.size()) __builtin_trap();
    for (std::int32_t c : choix)
        if (c >= static_cast<std::int32_t>(base.phones.size())) __builtin_trap();
    return 0;
}
