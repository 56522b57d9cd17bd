// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the SSML reader in both its modes: any bytes in, pieces that speech can take out.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "phonemes.h"
#include "ssml.h"
#include "temp_fuzz.h"

namespace {

bool memes(const std::vector<voxcat::Morceau>& a, const std::vector<voxcat::Morceau>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].genre != b[i].genre || a[i].contenu != b[i].contenu || a[i].millisecondes != b[i].millisecondes ||
            a[i].vitesse != b[i].vitesse || a[i].hauteur != b[i].hauteur || a[i].volume != b[i].volume)
            return false;
    return true;
}

void verifierMorceaux(const std::vector<voxcat::Morceau>& morceaux, std::size_t taille) {
    using voxcat::Morceau;
    std::size_t dit = 0;
    for (std::size_t i = 0; i < morceaux.size(); ++i) {
        const Morceau& m = morceaux[i];
        verifier(std::isfinite(m.vitesse) && m.vitesse >= 0.25 && m.vitesse <= 4, "a rate out of its bounds");
        verifier(std::isfinite(m.hauteur) && m.hauteur >= 0.25 && m.hauteur <= 4, "a pitch out of its bounds");
        verifier(std::isfinite(m.volume) && m.volume >= 0 && m.volume <= 4, "a volume out of its bounds");
        verifier(m.millisecondes >= 0 && m.millisecondes <= voxcat::silenceMaximal, "a pause out of its bounds");
        verifier(m.genre == Morceau::silence || m.millisecondes == 0, "a length on a piece that is no pause");
        if (m.genre == Morceau::texte || m.genre == Morceau::epeler) {
            verifier(!m.contenu.empty(), "an empty text piece");
            if (i > 0) {
                const Morceau& p = morceaux[i - 1];
                verifier(p.genre != m.genre || p.vitesse != m.vitesse || p.hauteur != m.hauteur || p.volume != m.volume,
                         "two text pieces alike not joined");
            }
        }
        // The phonemes a text carries open and close in turn, and only in text to say.
        bool dedans = false;
        for (std::size_t k = 0; k < m.contenu.size(); ++k) {
            const std::string_view reste = std::string_view(m.contenu).substr(k);
            const bool debut = reste.compare(0, 3, voxcat::debutPhonemes) == 0;
            const bool fin = reste.compare(0, 3, voxcat::finPhonemes) == 0;
            if (!debut && !fin) continue;
            verifier(m.genre == Morceau::texte, "phonemes outside a text to say");
            verifier(debut != dedans, "phonemes that do not open and close in turn");
            dedans = debut;
        }
        verifier(!dedans, "phonemes never closed");
        dit += m.contenu.size();
    }
    // The longest rewriting (a date, "1/9/1" as "1er septembre 1") takes a tag many times its growth.
    verifier(dit <= 4 * taille + 64, "more text out than the input can give");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    // The carriers of phonemes are blanked before the reader, as the front end does.
    std::string texte(reinterpret_cast<const char*>(data), taille);
    for (std::string_view porteur : {voxcat::debutPhonemes, voxcat::finPhonemes})
        for (std::size_t i = texte.find(porteur); i != std::string::npos; i = texte.find(porteur, i))
            texte.replace(i, porteur.size(), porteur.size(), ' ');

    std::string avertissement;
    const std::vector<voxcat::Morceau> indulgente = voxcat::lireSsml(texte, avertissement);
    verifierMorceaux(indulgente, taille);

    std::vector<voxcat::Morceau> stricte(1);
    std::string erreur;
    if (voxcat::lireSsmlStrict(texte, stricte, erreur)) {
        verifier(erreur.empty(), "an error on a document read");
        // What reads strictly reads the same leniently, without a warning.
        verifier(avertissement.empty(), "a warning on a document that reads strictly");
        verifier(memes(stricte, indulgente), "the two readings differ on a well-formed document");
    } else {
        verifier(stricte.empty(), "pieces left after a strict error");
        verifier(erreur.compare(0, 6, "ligne ") == 0 && erreur.find(", colonne ") != std::string::npos &&
                     erreur.find(" : ") != std::string::npos,
                 "a strict error that does not say where");
        // Strict reading stops at the first fault the lenient one warns of,
        // or at one only it checks (a repeated attribute, a '<' in a value, a control character).
    }
    return 0;
}
