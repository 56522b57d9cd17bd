// SPDX-License-Identifier: GPL-3.0-or-later
// The respeller: French text to the pairs of the default voice, through libespeak-ng's phonemes.
#include "epeler.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "phonemes.h"
#include "phrases.h"
#include "sons.h"
#include "utf8.h"

namespace voxcat {

namespace {

// The table as the respeller uses it: every unit that says phonemes, indexed
// by its first phoneme, and the pause pair.
struct Table {
    std::unordered_map<std::string, int> numeros;  // phoneme name -> number
    struct Unite {
        std::vector<int> phonemes;
        std::string paire;
        int cout;
    };
    std::vector<std::vector<Unite>> parPremier;  // by the number of the first phoneme
    std::vector<bool> voyelle;                   // by phoneme number
    std::string pause;
    int pauseMs = 0;
};

// Where several pairs say the same phonemes, the one whose letters read most
// like French: a consonant + h for a lone consonant, a vowel + h for a lone
// vowel, an n rather than an m after a nasal vowel, s and j rather than a
// soft c or g, h-pairs and q, k, x last.
int rang(const std::string& paire) {
    int r = 0;
    if (paire[0] == 'h') r += 4;
    if (std::strchr("qkx", paire[0])) r += 2;
    const bool voyelleDevant = std::strchr("aeiouy", paire[0]) != nullptr;
    const bool douce = (paire[0] == 'c' || paire[0] == 'g') && std::strchr("eiy", paire[1]);
    if (paire[0] == paire[1] || douce || (voyelleDevant && (paire[1] == 'e' || paire[1] == 'm'))) r += 1;
    return r;
}

bool voyelle(const std::string& phoneme) {
    static const char* const voyelles[] = {"a", "e", "E", "i", "o", "O", "u", "y", "Y", "W", "@", "A~", "O~", "E~", "W~"};
    return std::find(std::begin(voyelles), std::end(voyelles), phoneme) != std::end(voyelles);
}

Table lireTable(std::string& erreur) {
    Table t;
    std::vector<std::pair<int, Table::Unite>> unites;
    for (const Son& son : sonsParDefaut(erreur)) {
        if (son.nom.size() != 2) continue;  // the space unit: voxcat puts it at every space
        if (son.pause >= 0) {
            if (son.pause > t.pauseMs) t.pause = son.nom, t.pauseMs = son.pause;
            continue;
        }
        const auto& mots = son.phonemes;
        Table::Unite u;
        u.paire = son.nom;
        // Fewest units first; among as many, syllables (consonant + vowel)
        // and lone vowels, which join best.
        const bool syllabe = (mots.size() == 1 && voyelle(mots[0])) ||
                             (mots.size() == 2 && !voyelle(mots[0]) && voyelle(mots[1]));
        u.cout = syllabe ? 10 : 11;
        for (const auto& m : mots) {
            auto n = t.numeros.emplace(m, static_cast<int>(t.numeros.size())).first->second;
            u.phonemes.push_back(n);
        }
        unites.emplace_back(rang(u.paire), std::move(u));
    }
    std::stable_sort(unites.begin(), unites.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    t.parPremier.resize(t.numeros.size());
    t.voyelle.resize(t.numeros.size());
    for (const auto& [nom, n] : t.numeros) t.voyelle[n] = voyelle(nom);
    for (auto& [r, u] : unites) t.parPremier[u.phonemes[0]].push_back(std::move(u));
    return t;
}

// The table, read once; erreur says why it is unusable (empty when it is not).
const Table& table(std::string& erreur) {
    static std::string pourquoi;
    static const Table t = lireTable(pourquoi);
    erreur = pourquoi;
    return t;
}

// Once epeler has found it usable.
const Table& table() {
    std::string ignore;
    return table(ignore);
}

// The pairs that say the word's phonemes in the fewest units.
void epelerMot(const std::vector<int>& mot, std::string& paires) {
    const Table& t = table();
    const std::size_t n = mot.size();
    std::vector<int> cout(n + 1, INT_MAX);
    std::vector<const Table::Unite*> choix(n + 1, nullptr);
    std::vector<std::size_t> depuis(n + 1, 0);
    cout[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (cout[i] == INT_MAX) {
            // No unit goes on from here (a table without this phoneme alone):
            // the phoneme is passed over rather than the word lost.
            cout[i + 1] = std::min(cout[i + 1], cout[i]);
            continue;
        }
        for (const auto& u : t.parPremier[mot[i]]) {
            const std::size_t l = u.phonemes.size();
            if (i + l > n || !std::equal(u.phonemes.begin(), u.phonemes.end(), mot.begin() + i)) continue;
            if (cout[i] + u.cout < cout[i + l]) {
                cout[i + l] = cout[i] + u.cout;
                choix[i + l] = &u;
                depuis[i + l] = i;
            }
        }
        if (cout[i + 1] == INT_MAX) {
            cout[i + 1] = cout[i];
            depuis[i + 1] = i;
        }
    }
    std::vector<const Table::Unite*> suite;
    for (std::size_t j = n; j > 0; j = depuis[j])
        if (choix[j]) suite.push_back(choix[j]);
    for (auto u = suite.rbegin(); u != suite.rend(); ++u) paires += (*u)->paire;
}

// Circled and boxed letters and numbers (ⓐ, 🅰), but not the flags' letters:
// espeak-ng spells them as "lettre" and their code in hexadecimal.
bool lettreEntouree(unsigned long c) { return (c >= 0x2460 && c <= 0x24FF) || (c >= 0x1F100 && c < 0x1F1E6); }

// Characters passed to espeak-ng: the Latin script with its punctuation and
// symbols, the plain Cyrillic alphabet, and the symbols and emoji that its
// French dictionary names ("cœur", "visage rieur"), with their variation
// selectors and skin tones. Elsewhere libespeak-ng 1.51 reads freed memory
// (unassigned Greek such as U+0380, and Greek text itself), so other scripts
// are passed over.
bool accepte(unsigned long c) {
    return c < 0x370 || (c >= 0x410 && c <= 0x44F) || (c >= 0x1E00 && c <= 0x1EFF) ||
           (c >= 0x2000 && c <= 0x27BF && c != 0x2028 && c != 0x2029 && !lettreEntouree(c)) ||
           (c >= 0x2900 && c <= 0x2BFF) || c == 0xFE0E || c == 0xFE0F || (c >= 0x1F000 && c <= 0x1FAFF && !lettreEntouree(c));
}

// A Greek letter's French name, or null. Greek never reaches libespeak-ng:
// 1.51 frees its Greek dictionary while still reading it after texts such as
// "α?β" or "Ṻπ", and a French reader says "pi" for π anyway.
const char* lettreGrecque(unsigned long c) {
    // With a tonos or a dialytika: the plain small letter.
    static const std::pair<unsigned long, unsigned long> accentuees[] = {
        {0x386, 0x3B1}, {0x388, 0x3B5}, {0x389, 0x3B7}, {0x38A, 0x3B9}, {0x38C, 0x3BF}, {0x38E, 0x3C5}, {0x38F, 0x3C9},
        {0x390, 0x3B9}, {0x3AA, 0x3B9}, {0x3AB, 0x3C5}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5}, {0x3AE, 0x3B7}, {0x3AF, 0x3B9},
        {0x3B0, 0x3C5}, {0x3CA, 0x3B9}, {0x3CB, 0x3C5}, {0x3CC, 0x3BF}, {0x3CD, 0x3C5}, {0x3CE, 0x3C9}};
    for (const auto& [accentuee, simple] : accentuees)
        if (c == accentuee) c = simple;
    static const char* const noms[] = {"alpha", "bêta",  "gamma",   "delta", "epsilon", "dzêta",  "êta",
                                       "têta",  "iota",  "kappa",   "lambda", "mu",     "nu",     "ksi",
                                       "omicron", "pi",  "rhô",     "sigma", "sigma",   "tau",    "ypsilon",
                                       "phi",   "khi",   "psi",     "oméga"};
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return noms[c - 0x391];
    if (c >= 0x3B1 && c <= 0x3C9) return noms[c - 0x3B1];  // final sigma among them
    return nullptr;
}

// libespeak-ng 1.51 overruns its stack on a clause of letters that each
// carry a full stop not followed by a blank ("a.a.a.a" forty times, "x.111..."
// of 170 characters, "a.!a.!", "a.,a.,", "a_.a_.", blanks between them or
// not): it spells them as one abbreviation. A full stop followed by anything
// but a blank, a closing quote or bracket, or the end, ends no sentence and
// becomes a space, which reads the same (S.N.C.F. is spelled either way;
// numbers and addresses are words by now; "...", at most its last stop). And
// no French word is a quarter as long as what overruns it: a run without a
// blank is cut after at most motLePlusLong bytes, after a sign within it when
// there is one near the end, else between two characters.
constexpr std::size_t motLePlusLong = 48;

// What may follow the full stop that ends a sentence: a blank, a closing
// quote or bracket (» ’ ” too), or the next stop of "...".
bool finDePhrase(const std::string& texte, std::size_t i) {
    if (texte[i] != '\0' && std::strchr(" \n.)]}\"'", texte[i])) return true;
    for (const char* fermant : {"\xC2\xBB", "\xE2\x80\x99", "\xE2\x80\x9D"})
        if (texte.compare(i, std::strlen(fermant), fermant) == 0) return true;
    return false;
}

std::string couperLesMotsLongs(const std::string& texte) {
    std::string coupe;
    coupe.reserve(texte.size());
    std::size_t debut = 0;  // of the run in coupe
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (c == ' ' || c == '\n') {
            coupe += c;
            debut = coupe.size();
            continue;
        }
        if (c == '.' && i + 1 < texte.size() && !finDePhrase(texte, i + 1)) {
            coupe += ' ';
            debut = coupe.size();
            continue;
        }
        const bool suite = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!suite && coupe.size() - debut >= motLePlusLong) {
            coupe += ' ';
            debut = coupe.size();
        }
        coupe += c;
        if (coupe.size() - debut >= motLePlusLong - 16 && std::strchr("/-,:;_@", c)) {
            coupe += ' ';
            debut = coupe.size();
        }
    }
    return coupe;
}

}  // namespace

// The text with what espeak-ng should not see made into spaces: bytes that
// are not UTF-8, control characters, the NUL that would end it early, and
// scripts it does not read safely. Greek letters become their names, and
// abbreviations the words they stand for, without the full stop that
// espeak-ng would end a clause on; a run too long for a word is cut.
std::string nettoyer(const std::string& texte) {
    std::string propre;
    propre.reserve(texte.size());
    const std::size_t n = texte.size();
    std::size_t i = 0;
    while (i < n) {
        if (const Abreviation a = abreviation(texte, i); a.longueur) {
            propre += a.dite;
            if (a.finit) propre += '.';
            i += a.longueur;
            continue;
        }
        unsigned long point = 0;
        const std::size_t l = caractereUtf8(texte, i, point);
        if (l == 0) {
            propre += ' ';
            ++i;
            continue;
        }
        if (const char* nom = lettreGrecque(point)) {
            propre += ' ';
            propre += nom;
            propre += ' ';
        } else if (point < 0x20 ? point != '\n' : (point >= 0x7F && point < 0xA0) || !accepte(point)) {
            propre += ' ';
        } else {
            propre.append(texte, i, l);
        }
        i += l;
    }
    return couperLesMotsLongs(propre);
}

// The pause that the punctuation ending a clause asks for: the clause ran
// from debut up to fin, which espeak-ng leaves one character past its end.
// Spaces, closing quotes and brackets stand between; the walk back ends at
// the clause's start, or a megabyte of blanks read clause by clause took
// half a minute.
int pauseApres(const std::string& texte, std::size_t fin, std::size_t debut) {
    std::size_t i = fin;
    int lignes = 0;
    bool premier = true;
    while (i > debut) {
        std::size_t d = i - 1;
        while (d > 0 && (static_cast<unsigned char>(texte[d]) & 0xC0) == 0x80) --d;
        const std::string c = texte.substr(d, i - d);
        if (c == "." || c == "!" || c == "?" || c == "\xE2\x80\xA6") return pausePoint;  // … too
        if (c == "," || c == ";" || c == ":" || c == "\xE2\x80\x94") return pauseVirgule;  // — too
        const bool transparent = c == " " || c == "\n" || c == ")" || c == "]" || c == "\"" ||
                                 c == "\xC2\xBB" || c == "\xC2\xA0" || c == "\xE2\x80\xAF" || c == "\xE2\x80\x9D";
        if (c == "\n") ++lignes;
        if (!transparent && !premier) break;
        premier = false;
        i = d;
    }
    return lignes >= 2 ? pausePoint : 0;  // a blank line ends a paragraph
}

bool epeler(const std::string& texte, std::string& paires, std::string& erreur, std::string* pauseFinale) {
    paires.clear();
    if (pauseFinale) pauseFinale->clear();
    erreur.clear();
    const Table& t = table(erreur);
    if (!erreur.empty()) return false;
    std::vector<PhonemeLu> suite;
    if (!lirePhonemes(texte, suite, erreur)) return false;

    int pauseEnAttente = 0;
    auto pause = [&](std::string& vers) {
        const int n = std::max(1, (pauseEnAttente + t.pauseMs / 2) / t.pauseMs);
        vers += ' ';
        for (int k = 0; k < n; ++k) vers += t.pause;
        // A sentence's end also ends the line, which voxcat passes over.
        vers += pauseEnAttente >= pausePoint ? '\n' : ' ';
    };
    auto ecrireMot = [&](const std::vector<int>& mot) {
        std::string lettres;
        epelerMot(mot, lettres);
        if (lettres.empty()) return;
        if (pauseEnAttente && !t.pause.empty() && !paires.empty()) {
            pause(paires);
        } else if (!paires.empty()) {
            paires += ' ';
        }
        pauseEnAttente = 0;
        paires += lettres;
    };

    // Clause by clause, a pause between: a word's last consonant opens the
    // next word when that one starts with a vowel, as French runs them
    // together (liaison, enchaînement): "petit ami" is spelled peti tami, a
    // syllable more and a lone consonant less. The phonemes stay the same.
    std::vector<std::vector<int>> mots;  // the clause's words
    std::vector<bool> detaches;          // a break before the word: nothing runs into it
    auto finirProposition = [&] {
        for (std::size_t i = 0; i + 1 < mots.size(); ++i) {
            auto& a = mots[i];
            auto& b = mots[i + 1];
            if (a.size() > 1 && !b.empty() && !detaches[i + 1] && !t.voyelle[a.back()] && t.voyelle[b.front()] &&
                t.voyelle[a[a.size() - 2]]) {
                b.insert(b.begin(), a.back());
                a.pop_back();
            }
        }
        for (const auto& mot : mots)
            if (!mot.empty()) ecrireMot(mot);
        mots.clear();
        detaches.clear();
    };
    for (const PhonemeLu& p : suite) {
        if (p.nom == nomPause) {
            finirProposition();
            pauseEnAttente = std::max(pauseEnAttente, p.pause);
            continue;
        }
        if (p.debutMot || mots.empty()) {
            mots.emplace_back();
            detaches.push_back(p.detache);
        }
        const auto n = t.numeros.find(p.nom);
        if (n != t.numeros.end()) mots.back().push_back(n->second);  // a sound the voice lacks is passed over
    }
    finirProposition();
    if (pauseFinale && pauseEnAttente && !t.pause.empty()) pause(*pauseFinale);
    if (!paires.empty()) paires += '\n';
    return true;
}

}  // namespace voxcat
