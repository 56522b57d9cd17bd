// SPDX-License-Identifier: GPL-3.0-or-later
// dire through the front end: SSML sounds as the same text said plainly with the same settings, the lexicon changes
// exactly its word, normalised forms sound as their words, and malformed input is refused where it is malformed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outils_test.h"

namespace {

// dire run in d with XDG_CONFIG_HOME in d, so that no lexicon of the machine's user is read.
essai::Resultat dire(const essai::Dossier& d, std::vector<std::string> arguments) {
    std::vector<std::string> a = {"XDG_CONFIG_HOME=" + (d / "config").string(), DIRE_BIN};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return essai::lancer("/usr/bin/env", a, d.chemin());
}

std::vector<std::int16_t> son(const essai::Dossier& d, const std::string& texte, std::vector<std::string> options = {}) {
    d.ecrire("texte.txt", texte);
    options.insert(options.end(), {"-o", "sortie.wav", "-f", "texte.txt"});
    const essai::Resultat r = dire(d, options);
    EXPECT_EQ(r.statut, 0) << texte << ": " << r.erreurs;
    const essai::Son s = essai::lireSon(d / "sortie.wav");
    EXPECT_TRUE(s.lu && s.frequence == 44100 && s.canaux == 1) << texte;
    return s.echantillons;
}

TEST(dire_texte, le_ssml_sonne_comme_le_texte_dit_avec_les_memes_reglages) {
    essai::Dossier d;
    const struct {
        const char* ssml;
        const char* texte;
        std::vector<std::string> reglages;
    } cas[] = {
        {"<speak>Bonjour à tous.</speak>", "Bonjour à tous.", {}},
        {"<?xml version=\"1.0\"?>\n<speak version=\"1.1\" xml:lang=\"fr-FR\"><p>Il fait beau.</p></speak>", "Il fait beau.", {}},
        {"<speak><prosody rate=\"200%\">Il fait beau.</prosody></speak>", "Il fait beau.", {"--vitesse", "2"}},
        {"<speak><prosody volume=\"50%\">Il fait beau.</prosody></speak>", "Il fait beau.", {"--volume", "0.5"}},
        {"<speak>Le <sub alias=\"docteur\">Dr</sub> arrive.</speak>", "Le docteur arrive.", {}},
        {"<speak>Il est <say-as interpret-as=\"time\">14:30</say-as>.</speak>", "Il est quatorze heures trente.", {}},
        {"<speak>Le <say-as interpret-as=\"ordinal\">3</say-as> jour.</speak>", "Le troisième jour.", {}},
        {"<speak>Un <inconnu>mot</inconnu> lu.</speak>", "Un mot lu.", {}},
        {"<speak>Fish &amp; chips</speak>", "Fish & chips", {}},
    };
    for (const auto& c : cas) {
        std::vector<std::string> texte = c.reglages;
        texte.insert(texte.begin(), {"-t", "texte"});
        EXPECT_EQ(son(d, c.ssml), son(d, c.texte, texte)) << c.ssml;
    }
}

TEST(dire_texte, une_pause_de_ssml_est_du_silence) {
    essai::Dossier d;
    const auto avec = son(d, "<speak>Oui <break time=\"1s\"/> non.</speak>");
    const auto sans = son(d, "<speak>Oui non.</speak>");
    // A second of silence more, and the edges of the words around it: their
    // sound dying away and the breath before the next, which run together
    // where nothing parts them.
    EXPECT_GT(avec.size(), sans.size() + 44100 * 9 / 10);
    EXPECT_LT(avec.size(), sans.size() + 44100 * 3 / 2);
    // A break past any sense is bounded, not a billion seconds.
    EXPECT_LT(son(d, "<speak>Oui <break time=\"1e9s\"/> non.</speak>").size(), sans.size() + 44100 * 11);
}

TEST(dire_texte, le_ssml_mal_forme_est_refuse_la_ou_il_l_est) {
    essai::Dossier d;
    const struct {
        const char* ssml;
        const char* ou;
    } cas[] = {
        {"<speak>Bonjour <break time=\"1s\"/", "ligne 1"},
        {"<speak>\nBonjour\n<p>à tous</s></speak>", "ligne 3"},
        {"<!DOCTYPE speak [<!ENTITY a \"aaaa\">]><speak>&a;</speak>", "ligne 1"},
    };
    for (const auto& c : cas) {
        d.ecrire("t.ssml", c.ssml);
        const essai::Resultat r = dire(d, {"-t", "ssml", "-o", "s.wav", "-f", "t.ssml"});
        EXPECT_EQ(r.statut, 1) << c.ssml;
        EXPECT_NE(r.erreurs.find(c.ou), std::string::npos) << c.ssml << ": " << r.erreurs;
        EXPECT_FALSE(d.existe("s.wav")) << c.ssml;
    }
}

// A lexicon entry changes its word and nothing else, from the user's file and from --lexique.
TEST(dire_texte, le_lexique_change_exactement_son_mot) {
    essai::Dossier d;
    const auto attendu = son(d, "Bonjour gue chetad, Paul.");
    const auto voisin = son(d, "Bonjour Gstaadois, Paul.");
    const auto pierre = son(d, "Bonjour gue chetad, Pierre.");
    const auto phonemes = son(d, "Bonjour bonjour, Paul.");
    ASSERT_NE(attendu, son(d, "Bonjour Gstaad, Paul."));
    essai::fs::create_directories(d / "config/voxcat");
    d.ecrire("config/voxcat/lexique.txt", "Gstaad\tgue chetad\n");
    EXPECT_EQ(son(d, "Bonjour Gstaad, Paul."), attendu);
    EXPECT_EQ(son(d, "Bonjour Gstaadois, Paul."), voisin);  // whole words only
    // --lexique is read last: its entry wins.
    d.ecrire("autre.txt", "Paul\tPierre\n");
    EXPECT_EQ(son(d, "Bonjour Gstaad, Paul.", {"--lexique", "autre.txt"}), pierre);
    // Phonemes as an entry's pronunciation.
    d.ecrire("config/voxcat/lexique.txt", "Gstaad\t[[bO~Z'ur]]\n");
    EXPECT_EQ(son(d, "Bonjour Gstaad, Paul."), phonemes);
    // A lexicon that cannot be read is an error; a bad line is named and passed over.
    EXPECT_EQ(dire(d, {"--lexique", "absent.txt", "-o", "s.wav", "Bonjour"}).statut, 1);
    EXPECT_EQ(dire(d, {"--lexique", "/dev/zero", "-o", "s.wav", "Bonjour"}).statut, 1);
    d.ecrire("faux.txt", "sans tabulation\n");
    const essai::Resultat r = dire(d, {"--lexique", "faux.txt", "-o", "s.wav", "Bonjour"});
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(r.erreurs.find("faux.txt:1:"), std::string::npos) << r.erreurs;
}

// Written forms sound as the words a reader says for them.
TEST(dire_texte, les_formes_ecrites_sonnent_comme_leurs_mots) {
    essai::Dossier d;
    const struct {
        const char* ecrit;
        const char* dit;
    } cas[] = {
        {"Rendez-vous à 14h30.", "Rendez-vous à quatorze heures trente."},
        {"Le XIXe siècle.", "Le dix-neuvième siècle."},
        {"Il coûte 12,50 €.", "Il coûte douze euros cinquante."},
        {"M. et Mme Durand.", "Monsieur et madame Durand."},
    };
    for (const auto& c : cas) EXPECT_EQ(son(d, c.ecrit), son(d, c.dit)) << c.ecrit;
}

}  // namespace
