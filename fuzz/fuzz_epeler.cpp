// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the respeller's text path: any bytes in, and what comes out must be
// words of whole letter pairs that voxcat reads without dropping a letter.
#include <cstdint>
#include <string>

#include "epeler.h"
#include "temp_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libespeak-ng starts once, outside any input, so its lasting tables are
    // not taken for one input's leak.
    std::string paires, erreur;
    verifier(voxcat::epeler("", paires, erreur), "libespeak-ng does not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    std::string paires, erreur;
    verifier(voxcat::epeler(std::string(reinterpret_cast<const char*>(data), taille), paires, erreur),
             "the respeller failed");
    verifier(paires.empty() || paires.back() == '\n', "a spelling that does not end its line");
    std::size_t lettres = 0;
    char avant = '\n';
    for (char c : paires) {
        if (c >= 'a' && c <= 'z') {
            ++lettres;
        } else {
            verifier(c == ' ' || c == '\n', "something other than a lowercase letter, a space or a line feed");
            verifier(avant >= 'a' && avant <= 'z', "an empty word");
            verifier(lettres % 2 == 0, "a word with an odd number of letters");
            lettres = 0;
        }
        avant = c;
    }
    return 0;
}
