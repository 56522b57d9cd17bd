// voix/sons.txt, the one table of what each unit says: well formed, every
// unit in it, and every French sound with a spelling.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Sons = std::map<std::string, std::vector<std::string>>;

const std::set<std::string> voyelles = {"a", "e", "E", "i", "o", "O", "u", "y", "Y", "W", "@", "A~", "O~", "E~", "W~"};
const std::set<std::string> consonnes = {"j", "w", "p", "b", "t", "d", "k", "g", "f", "v",
                                         "s", "z", "S", "Z", "m", "n", "l", "r", "n^"};

Sons lireSons(std::vector<std::string>& fautes) {
    std::ifstream f(std::string(VOXCAT_SOURCE_DIR) + "/voix/sons.txt");
    Sons sons;
    std::string ligne;
    int numero = 0;
    while (std::getline(f, ligne)) {
        ++numero;
        if (ligne.empty() || ligne[0] == '#') continue;
        const std::string ici = "line " + std::to_string(numero) + ": " + ligne;
        // Single spaces only: the voice build splits on them.
        if (ligne.find("  ") != std::string::npos || ligne.back() == ' ') fautes.push_back(ici);
        std::istringstream mots(ligne);
        std::string nom, phoneme;
        mots >> nom;
        std::vector<std::string> phonemes;
        while (mots >> phoneme) {
            const bool pause = phoneme.size() > 1 && phoneme[0] == '_' &&
                               phoneme.find_first_not_of("0123456789", 1) == std::string::npos;
            if (!pause && !voyelles.count(phoneme) && !consonnes.count(phoneme)) fautes.push_back(ici);
            phonemes.push_back(phoneme);
        }
        if (phonemes.empty() || !sons.emplace(nom, phonemes).second) fautes.push_back(ici);
    }
    return sons;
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
