// Placeholder until the respeller lands: lowercase ASCII words, odd ones padded with h.
#include "epeler.h"

namespace voxcat {

bool epeler(const std::string& texte, std::string& paires, std::string& erreur) {
    erreur.clear();
    paires.clear();
    std::string mot;
    auto fin = [&] {
        if (mot.empty()) return;
        if (mot.size() % 2) mot += 'h';
        if (!paires.empty()) paires += ' ';
        paires += mot;
        mot.clear();
    };
    for (unsigned char c : texte) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c >= 'a' && c <= 'z') mot += static_cast<char>(c);
        else fin();
    }
    fin();
    paires += '\n';
    return true;
}

}  // namespace voxcat
