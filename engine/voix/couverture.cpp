// SPDX-License-Identifier: GPL-3.0-or-later
// Where a voice's units occur in running French speech, through libespeak-ng's phonemes.
#include "couverture.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "epeler.h"
#include "espeak.h"

namespace voxcat {

namespace {

// Between phoneme names in espeak_TextToPhonemes' output: a control
// character, since names such as _| use every printable sign.
constexpr char separateur = '\x1f';

const std::set<std::string>& francais() {
    static const std::set<std::string> s = {"a", "e", "E", "i", "o", "O", "u", "y", "Y", "W", "@", "A~", "O~",
                                            "E~", "W~", "j", "w", "p", "b", "t", "d", "k", "g", "f", "v", "s",
                                            "z", "S", "Z", "m", "n", "l", "r", "n^"};
    return s;
}

// Sounds of other languages that French says as two of its own.
const std::map<std::string, std::vector<std::string>>& doubles() {
    static const std::map<std::string, std::vector<std::string>> m = {
        {"aI", {"a", "j"}}, {"aU", {"a", "u"}}, {"eI", {"E", "j"}}, {"OI", {"O", "j"}},
        {"N", {"n", "g"}},  {"tS", {"t", "S"}}, {"dZ", {"d", "Z"}},
    };
    return m;
}

bool demarrer(std::string& erreur) {
    if (demarrerEspeak() == 0) {
        erreur = "libespeak-ng cannot start (is espeak-ng-data installed?)";
        return false;
    }
    // Set only when another voice (a variant the aligner speaks with) took
    // its place: setting a voice again loses the previous one's buffers.
    static std::string nomFrancais;
    const espeak_VOICE* courante = espeak_GetCurrentVoice();
    if (!nomFrancais.empty() && courante && courante->name && nomFrancais == courante->name) return true;
    // By its file, lang/roa/fr: by its bare name libespeak-ng first reads
    // every voice it has, which takes longer than a sentence's speech.
    if (espeak_SetVoiceByName("roa/fr") != EE_OK && espeak_SetVoiceByName("fr") != EE_OK) {
        erreur = "libespeak-ng has no French voice";
        return false;
    }
    courante = espeak_GetCurrentVoice();
    nomFrancais = courante && courante->name ? courante->name : "";
    return true;
}

void ajouterPause(std::vector<PhonemeLu>& phonemes) {
    if (!phonemes.empty() && phonemes.back().nom != nomPause) phonemes.push_back({nomPause, false});
}

}  // namespace

std::vector<std::string> phonemesFrancais(const std::string& nomEspeak) {
    std::string nom;
    for (char c : nomEspeak)
        if (!std::strchr("',%=;", c)) nom += c;
    if (nom.empty()) return {};
    if (nom[0] == '_') return {nomPause};
    const auto& connus = francais();
    // t2, z2 (liaisons), @-, a- (reduced), Y: (long): the plain phoneme.
    for (std::string n = nom;; n.pop_back()) {
        if (connus.count(n)) return {n};
        if (n.size() < 2 || !std::strchr("-0123456789:#/", n.back())) break;
    }
    auto d = doubles().find(nom);
    if (d != doubles().end()) return d->second;
    // Anything else: its first letter when that is a French sound (A: is a,
    // I is i for want of better), else nothing.
    if (connus.count(nom.substr(0, 1))) return {nom.substr(0, 1)};
    const char minuscule = static_cast<char>(std::tolower(static_cast<unsigned char>(nom[0])));
    if (connus.count(std::string(1, minuscule))) return {std::string(1, minuscule)};
    return {};
}

int classePhoneme(const std::string& p) {
    static const std::map<std::string, int> classes = {
        {"a", 0}, {"e", 0}, {"E", 0}, {"i", 0}, {"o", 0}, {"O", 0}, {"u", 0}, {"y", 0},
        {"Y", 0}, {"W", 0}, {"@", 0}, {"A~", 0}, {"O~", 0}, {"E~", 0}, {"W~", 0},
        {"m", 1}, {"n", 1}, {"n^", 1}, {"N", 1},
        {"l", 2}, {"r", 2}, {"R", 2},
        {"j", 3}, {"w", 3}, {"H", 3},
        {"p", 4}, {"t", 4}, {"k", 4},
        {"b", 5}, {"d", 5}, {"g", 5},
        {"f", 6}, {"s", 6}, {"S", 6},
        {"v", 7}, {"z", 7}, {"Z", 7},
    };
    const auto i = classes.find(p);
    return i == classes.end() ? -1 : i->second;
}

bool lirePhonemes(const std::string& texte, std::vector<PhonemeLu>& phonemes, std::string& erreur) {
    phonemes.clear();
    erreur.clear();
    if (!demarrer(erreur)) return false;
    const std::string propre = nettoyer(texte);
    const void* curseur = propre.c_str();
    const int mode = espeakPHONEMES_SHOW | (separateur << 8);
    while (curseur) {
        const char* sortie = espeak_TextToPhonemes(&curseur, espeakCHARS_UTF8, mode);
        const std::size_t fin =
            curseur ? static_cast<std::size_t>(static_cast<const char*>(curseur) - propre.c_str()) : propre.size();
        bool nouveauMot = true;
        std::string nom;
        for (const char* c = sortie ? sortie : "";; ++c) {
            if (*c == separateur || *c == ' ' || *c == '\0') {
                // (en), (fr): a switch of language, no sound.
                if (!nom.empty() && !(nom.front() == '(' && nom.back() == ')')) {
                    const bool accent = nom.find('\'') != std::string::npos;
                    for (const auto& f : phonemesFrancais(nom)) {
                        if (f == nomPause) {
                            ajouterPause(phonemes);
                            nouveauMot = true;
                        } else {
                            phonemes.push_back({f, nouveauMot, accent});
                            nouveauMot = false;
                        }
                    }
                }
                nom.clear();
                if (*c == ' ') nouveauMot = true;
                if (!*c) break;
            } else {
                nom += *c;
            }
        }
        ajouterPause(phonemes);  // the clause ends
        if (!phonemes.empty()) phonemes.back().pause = std::max(phonemes.back().pause, pauseApres(propre, fin));
    }
    return true;
}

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
