// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the normalisation stage: any bytes in, words out in proportion to them, no sentence end made up,
// UTF-8 kept UTF-8, and what it cannot know left alone.
#include <algorithm>
#include <cstdint>
#include <string>

#include "normalisation.h"
#include "temp_fuzz.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string texte(reinterpret_cast<const char*>(data), taille);
    const std::string dit = voxcat::normaliser(texte);
    // The longest reading of a byte is a sign in an address ('?': "point d'interrogation ", 22 bytes).
    verifier(dit.size() <= texte.size() * 23 + 64, "words out of proportion to the text");
    verifier(!voxcat::estUtf8(texte) || voxcat::estUtf8(dit), "UTF-8 in, not UTF-8 out");
    // Only an entity (&#46;) can bring a full stop the text did not have.
    if (texte.find('&') == std::string::npos)
        verifier(std::count(dit.begin(), dit.end(), '.') <= std::count(texte.begin(), texte.end(), '.'),
                 "a full stop that the text did not have");
    // Words in lower case of five letters and more, spaces and commas start no rule (a shorter one may be
    // a text message's: "bcp" is said "beaucoup").
    std::size_t lettres = 0, plusCourt = texte.size() + 5;
    for (std::size_t k = 0; k <= texte.size(); ++k) {
        if (k < texte.size() && texte[k] >= 'a' && texte[k] <= 'z') ++lettres;
        else if (lettres) plusCourt = std::min(plusCourt, lettres), lettres = 0;
    }
    if (plusCourt >= 5 &&
        std::all_of(texte.begin(), texte.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == ' ' || c == ','; }))
        verifier(dit == texte, "plain words changed");
    return 0;
}
