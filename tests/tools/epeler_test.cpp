// SPDX-License-Identifier: GPL-3.0-or-later
// epeler as a program: the spelling it gives for French text, its failures,
// and every spelling spoken by voxcat with the committed voice.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/espeak";

// Words of lowercase letters, each an even number of them, separated by one
// space or line feed, the last line ended.
::testing::AssertionResult pairesEntieres(const std::string& paires) {
    if (paires.empty()) return ::testing::AssertionSuccess();
    if (paires.back() != '\n') return ::testing::AssertionFailure() << "no line feed at the end";
    std::size_t lettres = 0;
    char avant = '\n';
    for (char c : paires) {
        if (c >= 'a' && c <= 'z') {
            ++lettres;
        } else if ((c != ' ' && c != '\n') || avant < 'a' || avant > 'z' || lettres % 2) {
            return ::testing::AssertionFailure() << "bad word ending at byte " << static_cast<int>(c);
        } else {
            lettres = 0;
        }
        avant = c;
    }
    return ::testing::AssertionSuccess();
}

// The spellings are worked out by hand from espeak-ng's phonemes for the text
// (espeak-ng -v fr -x) and voix/sons.txt: the fewest units, syllables first.
TEST(epeler, textes_francais_et_leur_epellation) {
    const struct {
        const char* quoi;
        std::string texte, paires;
    } cas[] = {
        {"empty text", "", ""},
        {"nothing to say", " \n\t ", ""},
        {"odd length: s y r", "sur", "surh\n"},
        {"accent: k a f e", "café", "cafz\n"},
        {"digraph across a pair boundary: p u r", "pour", "pwrh\n"},
        {"capital, silent ending: d A~", "Dans", "dk\n"},
        {"silent ending: l E", "lait", "lx\n"},
        {"apostrophe, open o: l e k O l", "l'école", "lzckohlh\n"},
        {"gn: l i n^", "ligne", "lign\n"},
        {"number: d u z", "12", "dwzh\n"},
        {"year: dY mil vE~ttrwa", "2023", "dheu milh vjthtroi\n"},
        {"liaison opens the next word: p@tit2 ami", "petit ami", "peti tami\n"},
        {"comma: a 300 ms pause", "Oui, non.", "wi hhhhhh nq\n"},
        {"full stop: 400 ms and a new line, none at the end", "Oui. Non.", "wi hhhhhhhh\nnq\n"},
        {"control character between words", "bon\x01jour", "bq jwrh\n"},
        {"bytes that are not UTF-8 only", "\xff\xc3\xfe", ""},
        {"a cut sequence ends the word", "caf\xc3", "cafh\n"},
        {"a Greek letter by its name", "2\xcf\x80", "dheu pi\n"},
        {"Greek letters, one accented, across a question mark", "\xce\x91?\xce\xac", "alfa hhhhhhhh\nalfa\n"},
    };
    Dossier d;
    for (const auto& c : cas) {
        d.ecrire("texte.txt", c.texte);
        const auto r = essai::lancer(EPELER_BIN, {"texte.txt"}, d.chemin());
        EXPECT_EQ(r.statut, 0) << c.quoi;
        EXPECT_EQ(r.sortie, c.paires) << c.quoi;
        EXPECT_EQ(r.erreurs, "") << c.quoi;
    }
}

// An abbreviation is read as the word it stands for, and its full stop ends
// no sentence: one line, no pause. Emoji and symbols are read by the names
// espeak-ng's French gives them (espeak-ng -v fr -x). Each text is spelled as
// the text a reader would have written out.
TEST(epeler, abreviations_et_emoji_comme_ecrits_en_toutes_lettres) {
    const struct {
        const char* texte;
        const char* enToutesLettres;
    } cas[] = {
        {"M. Dupont est là.", "monsieur Dupont est là."},
        {"Le Dr. Martin arrive.", "Le docteur Martin arrive."},
        {"Voir p. 12 ce soir.", "Voir page 12 ce soir."},
        {"Lisez le chap. 3 demain.", "Lisez le chapitre 3 demain."},
        {"Il habite St. Louis depuis longtemps.", "Il habite saint Louis depuis longtemps."},
        {"J. Dupont est là.", "J Dupont est là."},
        {"MM. Durand et Mme Roux, cf. vol. 2, n° 5.", "messieurs Durand et madame Roux, confer volume 2, numéro 5."},
        {"Des pommes, etc. et des poires.", "Des pommes, et cetera et des poires."},
        {"J'aime \xF0\x9F\x91\x8D ça.", "J'aime pouce vers le haut ça."},
        {"\xF0\x9F\x98\x80", "visage rieur"},
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 \xE2\xAD\x90", "drapeau France étoile"},
    };
    Dossier d;
    const auto epele = [&](const std::string& texte) {
        d.ecrire("texte.txt", texte);
        const auto r = essai::lancer(EPELER_BIN, {"texte.txt"}, d.chemin());
        EXPECT_EQ(r.statut, 0) << texte;
        EXPECT_EQ(r.erreurs, "") << texte;
        return r.sortie;
    };
    for (const auto& c : cas) {
        const std::string paires = epele(c.texte);
        EXPECT_EQ(paires, epele(c.enToutesLettres)) << c.texte;
        EXPECT_EQ(paires.find('\n'), paires.size() - 1) << c.texte << ": " << paires;
    }
    // Where the text says otherwise, the full stop still ends its sentence:
    // "etc." before a new sentence, a word that only looks like an abbreviation.
    for (const char* texte : {"Des pommes, etc. Puis des poires.", "Au bas de la p. Puis rien.", "La vitamine c. Elle"}) {
        const std::string paires = epele(texte);
        EXPECT_EQ(std::count(paires.begin(), paires.end(), '\n'), 2) << texte << ": " << paires;
    }
}

TEST(epeler, lit_l_entree_standard_sans_fichier) {
    Dossier d;
    d.ecrire("texte.txt", "Il fait beau.");
    const auto r = essai::lancer("/bin/sh", {"-c", std::string("'") + EPELER_BIN + "' < texte.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.sortie, "il fx bo\n");  // i l, f E, b o
}

TEST(epeler, fichier_illisible_ou_mauvais_usage) {
    Dossier d;
    fs::create_directory(d / "dossier");
    for (const std::string nom : {"absent.txt", "dossier"}) {
        const auto r = essai::lancer(EPELER_BIN, {nom}, d.chemin());
        EXPECT_EQ(r.statut, 1) << nom;
        EXPECT_EQ(r.sortie, "") << nom;
        EXPECT_NE(r.erreurs.find(nom), std::string::npos) << r.erreurs;
    }
    d.ecrire("a.txt", "a");
    const auto r = essai::lancer(EPELER_BIN, {"a.txt", "a.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.sortie, "");
}

// Everything epeler writes, voxcat speaks with the committed voice: no unit
// missing, and no letter left over, since every word has whole pairs.
TEST(epeler, chaque_epellation_se_dit_sans_unite_manquante) {
    Dossier d;
    ASSERT_EQ(essai::lancer(VOXCAT_LAYOUT_BIN, {"--voix", voix, "--moteur", VOXCAT_BIN, "p"}, d.chemin()).statut, 0);
    const std::string texte =
        "Bonjour ! Le train de 8 h 45 part du quai n° 3, voie B.\n"
        "« Où est-ce que j'ai mis mes clés ? » — Dans ta poche, 12,50 € et 3 % de TVA…\n"
        "Le week-end, il regarde un film sur Netflix avec son iPhone ; c'est super cool.\n"
        "Œufs, bœuf, naïveté, Noël, façade, ÇA, 1er mai 1789, XIXe siècle, 3,14159, 2/3, 10:30.\n"
        "Greek αβγ, Cyrillic жизнь, 日本, emoji 🙂, tab\there, bell\a, \xff\xfe bad bytes.\n";
    d.ecrire("p/texte.txt", texte);
    const auto e = essai::lancer(EPELER_BIN, {"texte.txt"}, d / "p");
    ASSERT_EQ(e.statut, 0) << e.erreurs;
    ASSERT_TRUE(pairesEntieres(e.sortie)) << e.sortie;
    d.ecrire("p/paires.txt", e.sortie);

    const auto v = essai::lancer(VOXCAT_BIN, {"paires.txt"}, d / "p");
    ASSERT_EQ(v.statut, 0) << v.sortie.substr(v.sortie.size() > 300 ? v.sortie.size() - 300 : 0);
    std::size_t lettres = 0, espaces = 0, unites = 0;
    for (char c : e.sortie) {
        lettres += c >= 'a' && c <= 'z';
        espaces += c == ' ';
    }
    for (std::size_t i = 0; (i = v.sortie.find("passemoi est ", i)) != std::string::npos; ++i) ++unites;
    EXPECT_EQ(unites, lettres / 2 + espaces);
    const essai::Son son = essai::lireSon(d / "p" / "rendu1.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_GT(son.trames, 44100);
}

// A laid-out directory holds the voice's sample in ordinary French and its
// respelling, which voxcat speaks; texts already there are kept.
TEST(epeler, la_mise_en_place_donne_le_texte_et_son_epellation) {
    Dossier d;
    std::ifstream f(voix + "/exemple.txt", std::ios::binary);
    const std::string exemple(std::istreambuf_iterator<char>(f), {});
    d.ecrire("exemple.txt", exemple);
    const auto e = essai::lancer(EPELER_BIN, {"exemple.txt"}, d.chemin());
    ASSERT_EQ(e.statut, 0);
    ASSERT_TRUE(pairesEntieres(e.sortie));
    EXPECT_GT(e.sortie.size(), 20u);

    const auto layout = [&](const std::string& nom) {
        return essai::lancer(VOXCAT_LAYOUT_BIN, {"--voix", voix, "--moteur", VOXCAT_BIN, nom}, d.chemin()).statut;
    };
    ASSERT_EQ(layout("neuf"), 0);
    EXPECT_EQ(d.lire("neuf/temps/texte.txt"), exemple);
    EXPECT_EQ(d.lire("neuf/temps/vocal.txt"), e.sortie);

    fs::create_directories(d / "ancien" / "temps");
    d.ecrire("ancien/temps/texte.txt", "Mon texte.");
    d.ecrire("ancien/temps/vocal.txt", "mes paires");
    ASSERT_EQ(layout("ancien"), 0);
    EXPECT_EQ(d.lire("ancien/temps/texte.txt"), "Mon texte.");
    EXPECT_EQ(d.lire("ancien/temps/vocal.txt"), "mes paires");

    // Only the respelling missing: made from the text that is there.
    fs::remove(d / "ancien" / "temps" / "vocal.txt");
    ASSERT_EQ(layout("ancien"), 0);
    EXPECT_EQ(d.lire("ancien/temps/vocal.txt"), "mq txxt\n");  // m O~, t E, k s t
}

// A 10 MB text, mostly line feeds with a short sentence now and then.
TEST(epeler, texte_de_dix_mega_octets) {
    Dossier d;
    {
        std::ofstream f(d / "grand.txt", std::ios::binary);
        const std::string bloc = "Oui, 3 chats." + std::string(1000 - 13, '\n');
        for (int i = 0; i < 10000; ++i) f << bloc;
    }
    const auto r = essai::lancer(EPELER_BIN, {"grand.txt"}, d.chemin());
    ASSERT_EQ(r.statut, 0);
    EXPECT_TRUE(pairesEntieres(r.sortie));
    std::size_t phrases = 0;
    for (std::size_t i = 0; (i = r.sortie.find("troi qa", i)) != std::string::npos; ++i) ++phrases;
    EXPECT_EQ(phrases, 10000u);
}

}  // namespace
