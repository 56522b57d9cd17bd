// SPDX-License-Identifier: GPL-3.0-or-later
// voix/sons.txt, the one table of what each unit says: well formed, every
// unit in it, and every French sound with a spelling.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "sons.h"

namespace {

using Sons = std::map<std::string, std::vector<std::string>>;

const std::set<std::string> voyelles = {"a", "e", "E", "i", "o", "O", "u", "y", "Y", "W", "@", "A~", "O~", "E~", "W~"};
const std::set<std::string> consonnes = {"j", "w", "p", "b", "t", "d", "k", "g", "f", "v",
                                         "s", "z", "S", "Z", "m", "n", "l", "r", "n^"};

// The committed table through the one reader, each phoneme checked against
// the French ones; a pause is kept as its one "_N".
Sons lireSons(std::vector<std::string>& fautes) {
    std::vector<voxcat::Son> table;
    std::string erreur;
    if (!voxcat::lireFichierSons(std::string(VOXCAT_SOURCE_DIR) + "/voix/sons.txt", table, erreur))
        fautes.push_back(erreur);
    Sons sons;
    for (const auto& son : table) {
        for (const auto& p : son.phonemes)
            if (!voyelles.count(p) && !consonnes.count(p))
                fautes.push_back("line " + std::to_string(son.ligne) + ": " + p);
        sons[son.nom] = son.pause >= 0 ? std::vector<std::string>{"_" + std::to_string(son.pause)} : son.phonemes;
    }
    return sons;
}

TEST(sons, les_regles_du_lecteur) {
    const std::string espaces = "1: les phonemes se suivent, une seule espace entre eux",
                      pause = "1: une pause est _ et 0 a 5000 ms, seule";
    const struct {
        const char* quoi;
        std::string texte, erreur;  // erreur empty: read
        std::size_t lignes;
    } cas[] = {
        {"comments, blank lines, a pause and a sound", "# x\n\nespace _0\nba b a\n", "", 2},
        {"no end of line at the end", "ba b a", "", 1},
        {"a name that is no unit", "ba b a\nb1 b a\n", "2: pas d'unite nommee 'b1'", 1},
        {"an uppercase pair", "Ba b a\n", "1: pas d'unite nommee 'Ba'", 0},
        {"a unit twice", "ba b a\n\nba b E\n", "3: ba deux fois", 1},
        {"no sound", "ba\n", "1: ba ne dit rien", 0},
        {"two spaces", "ba b  a\n", espaces, 0},
        {"a space at the end", "ba b a \n", espaces, 0},
        {"a tab", "ba b\ta\n", espaces, 0},
        {"a pause with a sound", "espace _10 a\n", pause, 0},
        {"a pause of no number", "espace _x\n", pause, 0},
        {"a pause too long", "espace _5001\n", pause, 0},
        {"a pause among phonemes", "ba b _10\n", "1: '_10' n'est pas un phoneme", 0},
    };
    for (const auto& c : cas) {
        std::vector<voxcat::Son> sons;
        std::string erreur;
        EXPECT_EQ(voxcat::lireSons(c.texte, sons, erreur), c.erreur.empty()) << c.quoi;
        EXPECT_EQ(erreur, c.erreur) << c.quoi;
        EXPECT_EQ(sons.size(), c.lignes) << c.quoi;
    }
    std::vector<voxcat::Son> sons;
    std::string erreur;
    ASSERT_TRUE(voxcat::lireSons("espace _250\nqu k\n", sons, erreur));
    EXPECT_EQ(sons[0].pause, 250);
    EXPECT_TRUE(sons[0].phonemes.empty());
    EXPECT_EQ(sons[1].phonemes, std::vector<std::string>{"k"});
    EXPECT_EQ(sons[1].ligne, 2);
    // A file: named with the line, or as one that cannot be read.
    EXPECT_FALSE(voxcat::lireFichierSons("/nulle-part/sons.txt", sons, erreur));
    EXPECT_EQ(erreur, "Ce fichier ne va pas /nulle-part/sons.txt");
    // The compiled-in table is the committed file.
    std::vector<voxcat::Son> fichier;
    ASSERT_TRUE(voxcat::lireFichierSons(std::string(VOXCAT_SOURCE_DIR) + "/voix/sons.txt", fichier, erreur));
    const auto& compilee = voxcat::sonsParDefaut(erreur);
    EXPECT_EQ(erreur, "");
    ASSERT_EQ(compilee.size(), fichier.size());
    for (std::size_t i = 0; i < fichier.size(); ++i)
        EXPECT_TRUE(compilee[i].nom == fichier[i].nom && compilee[i].phonemes == fichier[i].phonemes) << i;
}

TEST(sons, chaque_unite_une_fois_avec_des_phonemes_connus) {
    std::vector<std::string> fautes;
    const Sons sons = lireSons(fautes);
    for (const auto& faute : fautes) ADD_FAILURE() << faute;
    std::set<std::string> attendus = {"espace"};
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b) attendus.insert({a, b});
    std::set<std::string> noms;
    for (const auto& [nom, ph] : sons) noms.insert(nom);
    EXPECT_EQ(noms, attendus);
    // The space is a pause: voxcat plays it at every space.
    ASSERT_TRUE(sons.count("espace"));
    EXPECT_EQ(sons.at("espace").size(), 1u);
    EXPECT_EQ(sons.at("espace")[0][0], '_');
}

TEST(sons, chaque_son_francais_a_une_epellation) {
    std::vector<std::string> fautes;
    std::set<std::vector<std::string>> dits;
    for (const auto& [nom, ph] : lireSons(fautes)) dits.insert(ph);
    // Alone: every vowel, glide and consonant, a consonant without a schwa.
    for (const auto& v : voyelles) EXPECT_TRUE(dits.count({v})) << v;
    for (const auto& c : consonnes) EXPECT_TRUE(dits.count({c})) << c;
    // Syllables: every consonant before the common vowels, but for a few
    // rare ones that French spells with letters the table keeps for typed
    // text (gui, gu, gue; nain).
    const std::set<std::vector<std::string>> absents = {{"g", "i"}, {"g", "y"}, {"g", "@"}, {"n", "E~"}};
    for (const auto& c : consonnes) {
        if (c == "n^") continue;
        for (const std::string v : {"a", "e", "E", "i", "o", "u", "y", "@", "A~", "O~", "E~"}) {
            const std::vector<std::string> syllabe = {c, v};
            EXPECT_TRUE(dits.count(syllabe) || absents.count(syllabe)) << c << ' ' << v;
        }
    }
    // Pauses for punctuation, longer than a word gap.
    bool pause = false;
    for (const auto& ph : dits) pause |= ph.size() == 1 && ph[0][0] == '_' && std::stoi(ph[0].substr(1)) >= 50;
    EXPECT_TRUE(pause);
}

// The pairs typed French already reads well say what it reads.
TEST(sons, les_paires_du_francais_tape_gardent_leur_son) {
    std::vector<std::string> fautes;
    const Sons sons = lireSons(fautes);
    const std::map<std::string, std::vector<std::string>> lectures = {
        {"ou", {"u"}}, {"on", {"O~"}}, {"an", {"A~"}}, {"en", {"A~"}}, {"in", {"E~"}}, {"un", {"W~"}},
        {"ai", {"E"}}, {"au", {"o"}},  {"eu", {"Y"}},  {"oi", {"w", "a"}}, {"ch", {"S"}}, {"qu", {"k"}},
        {"ph", {"f"}}, {"ba", {"b", "a"}}, {"lo", {"l", "o"}}, {"ti", {"t", "i"}}, {"mu", {"m", "y"}},
        {"ce", {"s", "@"}}, {"ge", {"Z", "@"}}, {"ca", {"k", "a"}}, {"nj", {"n", "Z"}}, {"ck", {"k"}},
    };
    for (const auto& [paire, ph] : lectures) {
        ASSERT_TRUE(sons.count(paire)) << paire;
        EXPECT_EQ(sons.at(paire), ph) << paire;
    }
}

}  // namespace
