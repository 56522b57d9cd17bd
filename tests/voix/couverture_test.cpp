// SPDX-License-Identifier: GPL-3.0-or-later
// The coverage library: phoneme names, occurrences of units in running speech, and the reading script that covers the table.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "couverture.h"
#include "sons.h"

namespace {

using voxcat::PhonemeLu;

std::vector<std::string> mots(const std::string& texte) {
    std::istringstream in(texte);
    std::vector<std::string> m;
    for (std::string x; in >> x;) m.push_back(x);
    return m;
}

// A sequence written "l a k | i m" : | starts a word, _ is a pause.
std::vector<PhonemeLu> suite(const std::string& texte) {
    std::vector<PhonemeLu> s;
    bool debut = true;
    for (const auto& m : mots(texte)) {
        if (m == "|") {
            debut = true;
            continue;
        }
        s.push_back({m, debut && m != voxcat::nomPause});
        debut = m == voxcat::nomPause;
    }
    return s;
}

std::string ecrire(const std::vector<PhonemeLu>& s) {
    std::string t;
    for (const auto& p : s) t += (t.empty() ? "" : p.debutMot ? " | " : " ") + p.nom;
    return t;
}

TEST(couverture, noms_de_libespeak_ng_en_noms_de_la_table) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        {"a", "a"},   {"'a", "a"},   {",E~", "E~"}, {"n^", "n^"}, {"t2", "t"},  {"z2", "z"},
        {"@-", "@"},  {"a-", "a"},   {"Y:", "Y"},   {"_", "_"},   {"_:", "_"},  {"_|", "_"},
        {"_!", "_"},  {"tS", "t S"}, {"aI", "a j"}, {"A:", "a"},  {"I", "i"},   {"'", ""},
        {"3", ""},    {"", ""},
    };
    for (const auto& [espeak, attendu] : cas) {
        std::string obtenu;
        for (const auto& n : voxcat::phonemesFrancais(espeak)) obtenu += (obtenu.empty() ? "" : " ") + n;
        EXPECT_EQ(obtenu, attendu) << espeak;
    }
}

TEST(couverture, occurrences) {
    struct Cas {
        const char* unite;
        const char* suite;
        const char* attendu;  // debut-fin, * when it crosses a word
    };
    const Cas cas[] = {
        {"a a", "a a a", "0-2 1-3"},                  // overlapping
        {"k i", "l a k | i m A~ s", "2-4*"},         // across words, as French runs them
        {"k i", "l a k _ i m", ""},                  // never across a pause
        {"k s b", "t a k s | b l Y", "2-5*"},        // three phonemes, the word in the middle
        {"a k s", "t a k s | b l Y", "1-4"},         // inside one word
        {"a", "| a | a _ a", "0-1 1-2 3-4"},         // a lone phoneme: never crosses
        {"s", "t a k s", "3-4"},                     // at the very end
        {"s a", "t a k s", ""},                      // running off the end
        {"_0", "a _ a", ""},                         // a pause unit
        {"", "a a", ""},                             // an empty unit
    };
    for (const auto& c : cas) {
        const auto s = suite(c.suite);
        const auto o = voxcat::trouverOccurrences({mots(c.unite)}, s);
        ASSERT_EQ(o.size(), 1u);
        std::string obtenu;
        for (const auto& x : o[0])
            obtenu += (obtenu.empty() ? "" : " ") + std::to_string(x.debut) + "-" + std::to_string(x.fin) +
                      (x.franchitMot ? "*" : "");
        EXPECT_EQ(obtenu, c.attendu) << c.unite << " in " << c.suite;
    }
    // Several units at once keep their order.
    const auto o = voxcat::trouverOccurrences({mots("b"), mots("a b"), mots("a")}, suite("a b a"));
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o[0].size(), 1u);
    EXPECT_EQ(o[1].size(), 1u);
    EXPECT_EQ(o[2].size(), 2u);
}

TEST(couverture, phonemes_d_un_texte) {
    const std::vector<std::pair<std::string, std::string>> cas = {
        // A word's last consonant runs into the next word's vowel.
        {"Le lac immense.", "l @ | l a k | i m A~ s _"},
        // Liaison: the consonant belongs to the first word, as libespeak-ng says it.
        {"Un petit ami", "W~ | p @ t i t | a m i _"},
        // A comma's clause ends in a pause.
        {"Oui, non", "w i _ | n O~ _"},
        {"", ""},
        // Control characters are spaces, not the end of the text.
        {std::string("bon\0jour", 8), "b O~ | Z u r _"},
    };
    for (const auto& [texte, attendu] : cas) {
        std::vector<PhonemeLu> p;
        std::string erreur;
        ASSERT_TRUE(voxcat::lirePhonemes(texte, p, erreur)) << erreur;
        EXPECT_EQ(ecrire(p), attendu) << texte;
    }
}

TEST(couverture, choix_glouton_des_phrases) {
    // comptes[p][u]: how often candidate sentence p says unit u.
    const std::vector<std::vector<int>> trois = {{1, 1, 0}, {2, 0, 0}, {0, 1, 1}, {0, 0, 0}};
    const std::vector<std::vector<int>> redondante = {
        {1, 1, 1, 1, 0, 0}, {1, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 1}};
    struct Cas {
        const char* quoi;
        const std::vector<std::vector<int>>& comptes;
        std::vector<int> deja;
        int besoin;
        std::size_t maximum;
        bool elaguer;
        const char* attendu;  // "phrase:unit,unit" in the order chosen
    } const cas[] = {
        // Ties to the first given; then the one adding most; unit 2 stays wanted.
        {"twice each", trois, {}, 2, 0, false, "0:0,1 2:1,2 1:0"},
        {"pruning keeps every needed one", trois, {}, 2, 0, true, "0:0,1 2:1,2 1:0"},
        {"at most one", trois, {}, 2, 1, false, "0:0,1"},
        {"what was said counts", trois, {2, 2, 0}, 2, 0, false, "2:2"},
        {"all said already", trois, {1, 1, 1}, 1, 0, false, ""},
        // The greediest first choice, made unneeded by the two after it.
        {"without pruning", redondante, {}, 1, 0, false, "0:0,1,2,3 1:4 2:5"},
        {"with pruning", redondante, {}, 1, 0, true, "1:0,1,4 2:2,3,5"},
    };
    for (const auto& c : cas) {
        std::string obtenu;
        for (const auto& p : voxcat::choisirPhrases(c.comptes, c.deja, c.besoin, c.maximum, c.elaguer)) {
            obtenu += (obtenu.empty() ? "" : " ") + std::to_string(p.phrase) + ":";
            for (std::size_t k = 0; k < p.unites.size(); ++k) obtenu += (k ? "," : "") + std::to_string(p.unites[k]);
        }
        EXPECT_EQ(obtenu, c.attendu) << c.quoi;
    }
}

// The units of voix/sons.txt that speak, by their phoneme sequence (several
// pairs may say the same sequence; they are recorded once).
std::set<std::vector<std::string>> sequencesDeLaTable() {
    std::vector<voxcat::Son> sons;
    std::string erreur;
    EXPECT_TRUE(voxcat::lireFichierSons(std::string(VOXCAT_SOURCE_DIR) + "/voix/sons.txt", sons, erreur)) << erreur;
    std::set<std::vector<std::string>> s;
    for (const auto& son : sons)
        if (son.pause < 0) s.insert(son.phonemes);
    return s;
}

std::string nom(const std::vector<std::string>& sequence) {
    std::string n;
    for (const auto& p : sequence) n += (n.empty() ? "" : " ") + p;
    return n;
}

// The reading script: every sound of the table twice at least, so that the
// voice build can choose between two takes. Even the sequences French rarely
// says are there, as libespeak-ng reads them: w before a consonant in names
// read the French way ("Howe nota", "Mowgli"), a schwa after w, j, z or k s
// ("Ouedraogo", "Goyeneche", "Zelig", "Ksenia"), w after a vowel across
// two words ("connaît Ouessant" would be a liaison: "le chalet ouest").
TEST(couverture, le_script_de_lecture_dit_chaque_unite_deux_fois) {
    const auto table = sequencesDeLaTable();
    ASSERT_GT(table.size(), 500u);
    std::vector<std::vector<std::string>> unites(table.begin(), table.end());
    std::vector<int> vues(unites.size());

    std::ifstream f(std::string(VOXCAT_SOURCE_DIR) + "/voix/lecture.txt");
    ASSERT_TRUE(f) << "voix/lecture.txt";
    std::set<std::string> dejaLues;
    int numero = 0;
    for (std::string ligne; std::getline(f, ligne);) {
        ++numero;
        // One sentence a line, numbered by its line: no blank line, no repeat.
        EXPECT_FALSE(ligne.empty() || ligne.find_first_not_of(' ') == std::string::npos) << "line " << numero;
        EXPECT_TRUE(dejaLues.insert(ligne).second) << "line " << numero << " repeated";
        std::vector<PhonemeLu> p;
        std::string erreur;
        ASSERT_TRUE(voxcat::lirePhonemes(ligne, p, erreur)) << erreur;
        const auto o = voxcat::trouverOccurrences(unites, p);
        for (std::size_t u = 0; u < unites.size(); ++u) vues[u] += static_cast<int>(o[u].size());
    }
    for (std::size_t u = 0; u < unites.size(); ++u) EXPECT_GE(vues[u], 2) << nom(unites[u]);
}

}  // namespace
