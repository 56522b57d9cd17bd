// SPDX-License-Identifier: GPL-3.0-or-later
// Where a voice's units occur in running French speech, through libespeak-ng's phonemes.
#include "couverture.h"

#include <algorithm>
#include <map>

namespace voxcat {

std::vector<std::vector<Occurrence>> trouverOccurrences(const std::vector<std::vector<std::string>>& unites,
                                                        const std::vector<PhonemeLu>& suite) {
    std::vector<std::vector<Occurrence>> trouvees(unites.size());
    // The units by their first phoneme, so that each place of the sequence
    // is tried only against the units that can start there.
    std::map<std::string, std::vector<std::size_t>> parPremier;
    for (std::size_t u = 0; u < unites.size(); ++u)
        if (!unites[u].empty() && unites[u][0][0] != '_') parPremier[unites[u][0]].push_back(u);
    for (std::size_t i = 0; i < suite.size(); ++i) {
        auto p = parPremier.find(suite[i].nom);
        if (p == parPremier.end()) continue;
        for (std::size_t u : p->second) {
            const auto& ph = unites[u];
            if (i + ph.size() > suite.size()) continue;
            bool egal = true, franchit = false;
            for (std::size_t k = 1; k < ph.size() && egal; ++k) {
                egal = suite[i + k].nom == ph[k];
                franchit = franchit || suite[i + k].debutMot;
            }
            if (egal) trouvees[u].push_back({i, i + ph.size(), franchit});
        }
    }
    return trouvees;
}

bool compterUnites(const std::vector<std::vector<std::string>>& unites, const std::vector<std::string>& textes,
                   std::vector<std::vector<int>>& comptes, std::string& erreur) {
    comptes.assign(textes.size(), std::vector<int>(unites.size(), 0));
    for (std::size_t t = 0; t < textes.size(); ++t) {
        std::vector<PhonemeLu> suite;
        if (!lirePhonemes(textes[t], suite, erreur)) return false;
        const auto o = trouverOccurrences(unites, suite);
        for (std::size_t u = 0; u < unites.size(); ++u) comptes[t][u] = static_cast<int>(o[u].size());
    }
    return true;
}

std::vector<PhraseUtile> choisirPhrases(const std::vector<std::vector<int>>& comptes, std::vector<int> dejaDites,
                                        int besoin, std::size_t maximum, bool elaguer) {
    std::size_t n = dejaDites.size();
    for (const auto& c : comptes) n = std::max(n, c.size());
    dejaDites.resize(n, 0);
    const std::vector<int> avant = dejaDites;
    const auto compte = [&](std::size_t p, std::size_t u) { return u < comptes[p].size() ? comptes[p][u] : 0; };
    const auto apport = [&](std::size_t p) {
        long a = 0;
        for (std::size_t u = 0; u < comptes[p].size(); ++u)
            a += std::min(comptes[p][u], std::max(0, besoin - dejaDites[u]));
        return a;
    };
    std::vector<std::size_t> choisies;
    std::vector<bool> prise(comptes.size(), false);
    while (maximum == 0 || choisies.size() < maximum) {
        long meilleur = 0;
        std::size_t laquelle = 0;
        for (std::size_t p = 0; p < comptes.size(); ++p) {
            if (prise[p]) continue;
            const long a = apport(p);
            if (a > meilleur) meilleur = a, laquelle = p;
        }
        if (meilleur == 0) break;
        prise[laquelle] = true;
        choisies.push_back(laquelle);
        for (std::size_t u = 0; u < comptes[laquelle].size(); ++u) dejaDites[u] += comptes[laquelle][u];
    }
    if (elaguer) {
        // A sentence whose every unit the others still say often enough.
        for (std::size_t k = choisies.size(); k-- > 0;) {
            const std::size_t p = choisies[k];
            bool inutile = true;
            for (std::size_t u = 0; u < comptes[p].size() && inutile; ++u)
                if (comptes[p][u] > 0 && dejaDites[u] - comptes[p][u] < besoin) inutile = false;
            if (!inutile) continue;
            for (std::size_t u = 0; u < comptes[p].size(); ++u) dejaDites[u] -= comptes[p][u];
            choisies.erase(choisies.begin() + static_cast<long>(k));
        }
    }
    // What each brings, in the order read: units still wanted before it.
    std::vector<int> dites = avant;
    std::vector<PhraseUtile> resultat;
    for (std::size_t p : choisies) {
        PhraseUtile u{p, {}};
        for (std::size_t i = 0; i < n; ++i)
            if (compte(p, i) > 0 && dites[i] < besoin) u.unites.push_back(i);
        for (std::size_t i = 0; i < n; ++i) dites[i] += compte(p, i);
        resultat.push_back(std::move(u));
    }
    return resultat;
}

}  // namespace voxcat
