// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the acoustic groups' reader: any bytes read as base.acoustique for a
// small database; a file it refuses gives a reason and leaves nothing, one it
// accepts gives every phone a row inside the distances, every wanted context
// of the database a group of its phoneme's tree, and written again it reads
// again the same.
#include <cstdint>
#include <string>
#include <vector>

#include "acoustique.h"
#include "contexte.h"
#include "petite_base.h"

// Two recordings: "_ t a m a _" and "_ m a t _".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    static const voxcat::BaseVoix base = petiteBase({{0, 1, 2, 3, 2, 0}, {0, 3, 2, 1, 0}});
    static const std::vector<voxcat::Contexte> contextes = voxcat::contextesBase(base);
    const std::string octets(reinterpret_cast<const char*>(data), taille);
    voxcat::Acoustique a;
    std::string raison;
    if (!voxcat::lireAcoustique(octets, base, a, raison)) {
        if (raison.empty() || !a.vide()) __builtin_trap();
        return 0;
    }
    if (a.arbres.size() != base.noms.size() || a.rangees.size() != base.phones.size()) __builtin_trap();
    for (std::uint32_t i = 0; i < base.phones.size(); ++i) {
        const int nom = base.phones[i].nom;
        const int f = a.feuille(nom, contextes[i]);
        if (a.rangees[i] == voxcat::Acoustique::aucuneRangee) {
            if (nom != 0) __builtin_trap();  // only the pause has no row
            continue;
        }
        if (f < 0 || f >= a.arbres[nom].feuilles() ||
            static_cast<std::size_t>(a.rangees[i]) + static_cast<std::size_t>(a.arbres[nom].feuilles()) > a.distances.size())
            __builtin_trap();
        const double d = a.distance(i, nom, f);
        if (!(d >= 0 && d < 1e7)) __builtin_trap();
    }
    voxcat::Acoustique encore;
    if (!voxcat::lireAcoustique(voxcat::ecrireAcoustique(a, base), base, encore, raison) ||
        encore.distances != a.distances || encore.rangees != a.rangees || encore.echelles != a.echelles)
        __builtin_trap();
    return 0;
}
