// SPDX-License-Identifier: GPL-3.0-or-later
// The front end loses nothing between libespeak-ng and the voice; its lexicon says the words it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "diretexte.h"
#include "epeler.h"
#include "lexique.h"
#include "outils_test.h"
#include "phonemes.h"
#include "sons_lus.h"

namespace {

const std::string voixEspeak = VOXCAT_SOURCE_DIR "/voix/espeak";
const std::string voixNaturelle = VOXCAT_SOURCE_DIR "/voix/naturelle";

std::string sons(const std::string& texte) { return sonsLus(texte); }

std::vector<std::int16_t> dire(const voxcat::VoixEnMemoire& voix, const std::string& texte, bool monotone) {
    voxcat::Reglages r;
    r.monotone = monotone;
    std::vector<std::int16_t> son;
    std::string erreur;
    EXPECT_TRUE(voxcat::direTexte(voix, texte, r, son, erreur)) << texte << ": " << erreur;
    return son;
}

// libespeak-ng glues its pause marks to the phoneme after them (_!u after a
// comma, _:b after an opening quote): the phoneme is said all the same.
TEST(frontal, les_marques_de_pause_ne_prennent_pas_leur_phoneme) {
    const struct {
        const char* ecrit;
        const char* nu;
    } cas[] = {
        {"Du thé, ou du café ?", "Du thé ou du café"},
        {"Il faut choisir : oui, ou non.", "Il faut choisir oui ou non"},
        {"Hier, ou avant-hier…", "Hier ou avant-hier"},
        {"« Bonjour »", "Bonjour"},
        {"« On verra »", "On verra"},
        {"— Alors", "Alors"},
        {"(voir plus bas)", "voir plus bas"},
        {"[Note]", "Note"},
        {"“Merci”", "Merci"},
        {"Il a dit « oui » hier.", "Il a dit oui hier"},
        {"Il y a (peut-être) un an.", "Il y a peut-être un an"},
    };
    for (const auto& c : cas) EXPECT_EQ(sons(c.ecrit), sons(c.nu)) << c.ecrit;
    // The h aspiré is a break with no sound: nothing runs into the word after it.
    EXPECT_EQ(sons("les haricots"), "le ariko");
}

// With the units of the espeak voice and no intonation, every word adds its
// own length: a word that adds none was lost on the way.
TEST(frontal, chaque_mot_s_entend) {
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    ASSERT_TRUE(voix.charger(voixEspeak, faute));
    const std::vector<std::vector<std::string>> phrases = {
        {"Du", "thé,", "ou", "du", "café", "?"},
        {"«", "Bonjour", "»,", "dit-elle."},
        {"—", "Alors,", "tu", "viens", "?"},
        {"Il", "faut", "choisir", ":", "oui,", "ou", "non."},
        {"Hier,", "ou", "avant-hier…"},
        {"(Voir", "plus", "bas.)"},
        {"[Note]", "Lire", "ceci."},
        {"“Merci”,", "répond", "Paul."},
        {"«", "On", "verra", "»,", "dit", "Léa."},
        {"Oh", "!", "Elle", "arrive."},
        {"Ah,", "enfin", "!"},
        {"Un", "thé,", "un", "café,", "ou", "un", "jus", "?"},
        {"—", "Oui.", "—", "Non", "!"},
        {"Il", "part", "(ou", "pas)", "demain."},
        {"«", "Où", "es-tu", "?", "»"},
        {"Eh", "bien,", "allons-y."},
        {"Elle", "hésite", ":", "«", "oui", "»", "ou", "«", "non", "»", "?"},
        {"—", "Euh…", "oui."},
        {"Hélas,", "il", "est", "parti."},
        {"[Rires]", "Encore", "une", "fois", "!"},
    };
    int perdus = 0;
    for (const auto& mots : phrases) {
        std::string entier;
        for (const auto& m : mots) entier += (entier.empty() ? "" : " ") + m;
        const std::size_t longueur = dire(voix, entier, true).size();
        for (std::size_t k = 0; k < mots.size(); ++k) {
            // Signs alone ('?', '»', '—') are no words.
            const std::string& m = mots[k];
            if (m.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3") == std::string::npos) continue;
            std::string sans;
            for (std::size_t j = 0; j < mots.size(); ++j)
                if (j != k) sans += (sans.empty() ? "" : " ") + mots[j];
            if (dire(voix, sans, true).size() >= longueur) {
                ++perdus;
                ADD_FAILURE() << "« " << m << " » n'ajoute rien à : " << entier;
            }
        }
    }
    EXPECT_EQ(perdus, 0);
}

// Quotes, dashes and brackets around a word change nothing of its sound.
TEST(frontal, les_signes_autour_ne_changent_pas_le_son) {
    for (const std::string& dossier : {voixEspeak, voixNaturelle}) {
        voxcat::VoixEnMemoire voix;
        voxcat::Faute faute;
        ASSERT_TRUE(voix.charger(dossier, faute)) << dossier;
        const struct {
            const char* ecrit;
            const char* nu;
        } cas[] = {{"« Bonjour »", "Bonjour"}, {"— Alors", "Alors"}, {"(voir plus bas)", "voir plus bas"},
                   {"[Note]", "Note"}, {"“Merci”", "Merci"}};
        for (const auto& c : cas) EXPECT_EQ(dire(voix, c.ecrit, false), dire(voix, c.nu, false)) << dossier << ": " << c.ecrit;
    }
}

// A word longer than libespeak-ng can take (its stack overruns past some
// 170 characters after a letter and a full stop) is cut, never handed on.
TEST(frontal, un_mot_sans_fin_est_coupe) {
    std::string points, chiffres = "x.";
    for (int k = 0; k < 300; ++k) points += "a.";
    chiffres.append(5000, '1');
    std::vector<std::string> textes = {points, chiffres, std::string(100000, 'z')};
    // A letter's full stop before a sign, blanks between them or not: each overran libespeak-ng.
    for (const char* motif : {"a.!", "a.,", "a.;", "a.:", "a.?", "a..", "\xC3\xA9.?", "\xC7\x85..", "a.!a.! "}) {
        std::string t;
        for (int k = 0; k < 120; ++k) t += motif;
        textes.push_back(t);
    }
    for (const std::string& t : textes) {
        std::string paires, erreur;
        EXPECT_TRUE(voxcat::epeler(t, paires, erreur)) << erreur;
        EXPECT_FALSE(paires.empty());
    }
}

TEST(lexique, remplace_les_mots_entiers) {
    voxcat::Lexique l;
    std::string erreurs;
    ASSERT_TRUE(l.lire("# un commentaire\n"
                       "Gstaad\tgue chetad\n"
                       "sncf\tèsse ène cé èf\n"
                       "Pomme de terre\tpatate\n"
                       "Bach\t[[b'ak]]\n"
                       "a\tb\n"
                       "b\ta\n",
                       "lexique.txt", erreurs))
        << erreurs;
    const std::string phonemes = voxcat::phonemesDansLeTexte("b'ak");
    const struct {
        const char* texte;
        std::string dit;
    } cas[] = {
        {"Gstaad", "gue chetad"},
        {"À Gstaad, il neige.", "À gue chetad, il neige."},
        {"gstaad", "gstaad"},        // an entry with capitals matches as written only
        {"Gstaadois", "Gstaadois"},  // whole words only
        {"La SNCF et la sncf.", "La èsse ène cé èf et la èsse ène cé èf."},
        {"Pomme de terre ou pomme", "patate ou pomme"},
        {"Bach joue", phonemes + " joue"},
        {"a b", "b a"},  // a replacement is not looked through again
        {"", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(l.appliquer(c.texte), c.dit) << c.texte;
    // Read later, an entry wins.
    ASSERT_TRUE(l.lire("gstaad\tgstad\nGstaad\tguechtade\n", "utilisateur.txt", erreurs));
    EXPECT_EQ(l.appliquer("Gstaad gstaad"), "guechtade gstad");
}

TEST(lexique, les_lignes_fausses_sont_nommees) {
    voxcat::Lexique l;
    std::string erreurs;
    EXPECT_FALSE(l.lire("bon\tbien\nsans tabulation\n\tvide\nmot\t\n", "lex.txt", erreurs));
    EXPECT_EQ(erreurs,
              "lex.txt:2: pas de tabulation entre le mot et sa prononciation\n"
              "lex.txt:3: mot ou prononciation vide, ou caractère de contrôle\n"
              "lex.txt:4: mot ou prononciation vide, ou caractère de contrôle\n");
    EXPECT_EQ(l.appliquer("bon"), "bien");  // the good lines are kept
}

TEST(lexique, fichiers_et_limites) {
    essai::Dossier d;
    voxcat::Lexique l;
    std::string erreurs;
    EXPECT_TRUE(l.charger((d / "absent.txt").string(), erreurs, true));
    EXPECT_FALSE(l.charger((d / "absent.txt").string(), erreurs));
    // A FIFO is refused at once, not waited on.
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    erreurs.clear();
    EXPECT_FALSE(l.charger((d / "fifo").string(), erreurs));
    EXPECT_NE(erreurs.find("fifo"), std::string::npos) << erreurs;
    // Half a million entries.
    std::string grand;
    for (int k = 0; k < 500000; ++k) grand += "mot" + std::to_string(k) + "\tdit" + std::to_string(k) + "\n";
    d.ecrire("grand.txt", grand);
    ASSERT_TRUE(l.charger((d / "grand.txt").string(), erreurs)) << erreurs;
    EXPECT_EQ(l.appliquer("le mot499999 et mot7"), "le dit499999 et dit7");
    // pupitre's "Enregistrer" appends a line the reader takes back.
    ASSERT_TRUE(voxcat::ajouterAuLexique((d / "conf/voxcat/lexique.txt").string(), "Gstaad", "gue chetad", erreurs));
    ASSERT_TRUE(voxcat::ajouterAuLexique((d / "conf/voxcat/lexique.txt").string(), "Bach", "[[b'ak]]", erreurs));
    EXPECT_EQ(d.lire("conf/voxcat/lexique.txt"), "Gstaad\tgue chetad\nBach\t[[b'ak]]\n");
    EXPECT_FALSE(voxcat::ajouterAuLexique((d / "x.txt").string(), "deux\tmots", "x", erreurs));
    EXPECT_FALSE(voxcat::ajouterAuLexique((d / "fifo").string(), "mot", "dit", erreurs));
    EXPECT_NE(erreurs.find("pas un fichier ordinaire"), std::string::npos) << erreurs;
}

}  // namespace
