// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the server's Wyoming event reader: any bytes, read in pieces of a
// size the input chooses, under small limits; each event read is written
// again and read back to the same type, data and payload.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../serveur/evenements.cpp"

namespace {

using voxcat::Evenement;
using voxcat::LecteurWyoming;

LecteurWyoming::Lire depuis(const std::string& octets, std::size_t& ou, std::size_t pas) {
    return [&octets, &ou, pas](char* p, std::size_t n) -> long {
        const std::size_t k = std::min({n, pas, octets.size() - ou});
        std::copy_n(octets.data() + ou, k, p);
        ou += k;
        return static_cast<long>(k);
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t pas = 1 + data[0] % 64;
    const std::string octets(reinterpret_cast<const char*>(data) + 1, size - 1);
    voxcat::LimitesWyoming limites;
    limites.ligneMax = 512;
    limites.donneesMax = 512;
    limites.chargeMax = 4096;
    std::size_t ou = 0;
    LecteurWyoming lecteur(depuis(octets, ou, pas), limites);
    for (int k = 0; k < 1000; ++k) {
        Evenement e;
        std::string erreur;
        const LecteurWyoming::Resultat r = lecteur.lire(e, erreur);
        if (r == LecteurWyoming::Resultat::fin) break;
        if (r == LecteurWyoming::Resultat::faute) {
            if (erreur.empty()) std::abort();  // a refusal always says why
            break;
        }
        if (e.type.empty() || !e.donnees.is_object() || e.charge.size() > limites.chargeMax) std::abort();
        const std::string ecrit = voxcat::ecrireEvenement(e.type, e.donnees, e.charge);
        std::size_t ou2 = 0;
        LecteurWyoming relu(depuis(ecrit, ou2, 1 << 16));
        Evenement f;
        if (relu.lire(f, erreur) != LecteurWyoming::Resultat::evenement || f.type != e.type || f.donnees != e.donnees ||
            f.charge != e.charge)
            std::abort();
    }
    return 0;
}
