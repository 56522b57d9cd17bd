// SPDX-License-Identifier: GPL-3.0-or-later
// sd_voxcat driven on its standard input and output as speech-dispatcher drives it:
// replies, events in order, the audio against voxcat's own, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "conversation.h"
#include "discours.h"
#include "document.h"
#include "elocution.h"
#include "epeler.h"
#include "outils_test.h"
#include "synthese.h"

namespace {

namespace fs = std::filesystem;
using essai::Conversation;
using essai::deroulement;
using essai::Dit;
using Lignes = std::vector<std::string>;

const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/espeak";

// A sentence's pause as the respeller spells it within a text: the space and
// four 100 ms pause units.
const std::string pause = " hhhhhhhh";

// The samples voxcat writes for the respelled text (then the pairs suite), in
// a laid-out directory.
std::vector<std::int16_t> parVoxcat(const std::string& texte, const std::string& suite = "") {
    static std::map<std::string, std::vector<std::int16_t>> deja;
    if (auto it = deja.find(texte + '\0' + suite); it != deja.end()) return it->second;
    essai::Dossier d;
    std::string paires, erreur;
    EXPECT_TRUE(voxcat::epeler(texte, paires, erreur)) << erreur;
    essai::disposerVoix(voix, d.chemin());
    d.ecrire("texte.txt", paires + suite);
    EXPECT_EQ(essai::lancer(VOXCAT_BIN, {"texte.txt"}, d.chemin()).statut, 0);
    const essai::Son son = essai::lireSon(d / "rendu1.wav");
    EXPECT_TRUE(son.lu && son.frequence == 44100 && son.canaux == 1);
    return deja[texte + '\0' + suite] = son.echantillons;
}

// What the module's one path from text to sound gives for texte, said by the
// voice made flat (pitch_range -100) at its standard loudness (volume 0),
// the pause after it included. Its samples counted are voxcat's own: a flat
// voice moves each period, it adds or drops none.
std::vector<std::int16_t> parModule(const std::string& texte) {
    static voxcat::VoixEnMemoire v;
    static bool lue = false;
    if (!lue) {
        voxcat::Faute f;
        EXPECT_TRUE(v.charger(voix, f));
        lue = true;
    }
    std::vector<std::int16_t> son;
    voxcat::Elocution e(v, [&](std::vector<std::int16_t>&& s) { son.insert(son.end(), s.begin(), s.end()); });
    voxcat::ReglagesDuServeur r;
    r.etendue = -100;
    r.volume = 0;
    std::atomic<bool> arret{false};
    std::string erreur;
    std::string ignore;
    const std::string lu = voxcat::preparerTexte(texte, voxcat::lexiqueParDefaut(ignore).get());
    EXPECT_TRUE(e.dire(lu, voxcat::reglagesProsodie(r, false), arret, erreur)) << erreur;
    e.clore();
    return son;
}

// Says texte and returns all that came until its end event.
std::vector<Dit> dire(Conversation& m, const std::string& texte, const char* commande = "SPEAK") {
    m.message(commande, texte);
    return m.jusqua("702 END");
}

// The samples before the mark of that name.
std::size_t avantMarque(const std::vector<Dit>& dits, const std::string& nom) {
    std::size_t n = 0;
    for (const Dit& d : dits) {
        if (d.ligne == "700-" + nom) return n;
        n += d.audio.size();
    }
    ADD_FAILURE() << "no mark " << nom;
    return 0;
}

std::int16_t crete(const std::vector<std::int16_t>& a) {
    int c = 0;
    for (std::int16_t s : a) c = std::max(c, std::abs(static_cast<int>(s)));
    return static_cast<std::int16_t>(c);
}

// A flat voice, at its standard loudness: every period at one pitch.
void plat(Conversation& m) {
    m.envoyer("SET\npitch_range=-100\nvolume=0\n.\n");
    m.jusqua("203 OK SETTINGS RECEIVED");
}

// Whatever went before, the module (with a flat voice) speaks a short
// sentence whole, once.
void serventEncore(Conversation& m, const std::string& quoi) {
    const auto dits = dire(m, "Oui.");
    EXPECT_EQ(deroulement(dits), (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}))
        << quoi << "\n" << m.erreurs();
    EXPECT_TRUE(essai::audio(dits) == parModule("Oui.")) << quoi;
}

TEST(sd_voxcat, une_conversation_et_le_son_de_voxcat) {
    Conversation m(voix);
    m.commencer();
    m.envoyer("LIST VOICES\n");
    const Lignes liste = essai::lignes(m.jusqua("200 OK VOICE LIST SENT"));
    EXPECT_NE(std::find(liste.begin(), liste.end(), "200-espeak\tfr-FR\tnone"), liste.end());
    EXPECT_EQ(liste.back(), "200 OK VOICE LIST SENT");

    // What speech-dispatcher sends before every message; a flat voice at its standard loudness.
    m.envoyer("SET\npitch=0\npitch_range=-100\nrate=0\nvolume=0\npunctuation_mode=none\nspelling_mode=off\n"
              "cap_let_recogn=none\nvoice=MALE1\nlanguage=fr\nsynthesis_voice=NULL\n.\n");
    EXPECT_EQ(essai::lignes(m.jusqua("203 OK SETTINGS RECEIVED")),
              (Lignes{"207 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED"}));

    // Said sentence by sentence, the text sounds as the one path says it
    // whole: as long as voxcat's, the pause between sentences kept, and one
    // after the last, so that sentences sent one message each keep theirs too.
    const std::string texte = "Bonjour à tous, il fait beau ce matin. Le chat dort!\nIl pleut... Vraiment?";
    const auto dits = dire(m, "<speak>" + texte + "</speak>");
    EXPECT_EQ(deroulement(dits),
              (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}));
    const auto attendu = parModule(texte);
    EXPECT_EQ(attendu.size(), parVoxcat(texte, pause).size());
    ASSERT_GT(attendu.size(), 44100u);
    EXPECT_TRUE(essai::audio(dits) == attendu) << essai::audio(dits).size() << " samples for " << attendu.size();

    m.envoyer("QUIT\n");
    EXPECT_EQ(essai::lignes(m.jusqua("210 OK QUIT")), Lignes{"210 OK QUIT"});
    EXPECT_EQ(m.statut(), 0);
    // Nothing written where it runs nor in its TMPDIR (the same directory).
    EXPECT_EQ(m.fichiers(), Lignes{});
}

// With intonation, on a voice of units and on one that speaks from its
// database, a message of several sentences sounds as dire says the text
// (the one piecewise path, joins included), then the pause after its last
// sentence.
TEST(sd_voxcat, comme_dire_avec_l_intonation) {
    const std::string texte = "Bonjour à tous, il fait beau. Le chat dort-il encore? Oui.";
    for (const std::string& v : {voix, std::string(VOXCAT_SOURCE_DIR) + "/voix/naturelle"}) {
        essai::Dossier d;
        d.ecrire("texte.txt", texte);
        const auto r = essai::lancer(DIRE_BIN, {"-v", v, "-o", "dire.wav", "texte.txt"}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const essai::Son attendu = essai::lireSon(d / "dire.wav");
        ASSERT_TRUE(attendu.lu);
        ASSERT_GT(attendu.echantillons.size(), 44100u);

        Conversation m(v);
        m.commencer();
        m.envoyer("SET\nvolume=0\n.\n");
        m.jusqua("203 OK SETTINGS RECEIVED");
        const auto a = essai::audio(dire(m, texte));
        ASSERT_GT(a.size(), attendu.echantillons.size()) << v;
        EXPECT_TRUE(std::equal(attendu.echantillons.begin(), attendu.echantillons.end(), a.begin())) << v;
        const std::vector<std::int16_t> pauseFinale(a.begin() + static_cast<std::ptrdiff_t>(attendu.echantillons.size()),
                                                    a.end());
        // A full stop's pause: the units' 400 ms, the speaker's own 225 from her database.
        EXPECT_GE(pauseFinale.size(), 44100u * (v == voix ? 35 : 20) / 100) << v;
        EXPECT_LE(pauseFinale.size(), 44100u * 60 / 100) << v;
        EXPECT_LT(crete(pauseFinale), 1000) << v;
    }
}

TEST(sd_voxcat, marques_et_pauses_a_leur_place_dans_le_son) {
    Conversation m(voix);
    m.commencer();
    plat(m);
    const auto dits =
        dire(m, "<speak>Bonjour <mark name=\"un\"/>à tous<break time=\"250ms\"/><mark name=\"deux\"/>!</speak>");
    const Lignes d = deroulement(dits);
    const Lignes debut{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "700-un",
                       "700 INDEX MARK", "AUDIO", "700-deux", "700 INDEX MARK"};
    ASSERT_GE(d.size(), debut.size());
    EXPECT_EQ(Lignes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(debut.size())), debut);
    EXPECT_EQ(d.back(), "702 END");

    // Each mark comes after exactly the samples of the text before it (the
    // head every rendering starts with, what voxcat writes for no text, comes
    // once in a message).
    const std::size_t un = avantMarque(dits, "un"), deux = avantMarque(dits, "deux");
    const std::size_t tete = parVoxcat("").size();
    ASSERT_GT(tete, 0u);
    EXPECT_EQ(un, parVoxcat("Bonjour ").size());
    EXPECT_EQ(deux - un, parVoxcat("à tous").size() - tete + 11025);
    // The break is the rest level held for 250 ms.
    const auto a = essai::audio(dits);
    EXPECT_TRUE(std::all_of(a.begin() + static_cast<std::ptrdiff_t>(deux - 11025),
                            a.begin() + static_cast<std::ptrdiff_t>(deux), [&](std::int16_t s) { return s == a[deux - 1]; }));
}

// The marks where dire and the library place the words: each index mark
// after as many samples as direDocument hands out before it, a break in
// place of the pause the text before it asks for.
TEST(sd_voxcat, marques_aux_temps_des_mots) {
    const std::string ssml = "<speak>Bonjour.<break time=\"250ms\"/><mark name=\"a\"/>Il fait beau, "
                             "<mark name=\"b\"/>merci.<mark name=\"c\"/> Au revoir.</speak>";
    voxcat::VoixEnMemoire v;
    voxcat::Faute f;
    ASSERT_TRUE(v.charger(voix, f));
    voxcat::ReglagesDuServeur r;
    r.etendue = -100;
    r.volume = 0;
    std::size_t donnes = 0;
    std::map<std::string, std::size_t> attendues;
    std::vector<voxcat::MotDit> mots;
    voxcat::Diction d;
    d.marque = [&](const std::string& nom) { attendues[nom] = donnes; };
    d.mot = [&](const voxcat::MotDit& m) { mots.push_back(m); };
    std::string erreur;
    ASSERT_TRUE(voxcat::direDocument(
        v, ssml, voxcat::reglagesProsodie(r, false),
        [&](const std::vector<std::int16_t>& s, double) { return donnes += s.size(), true; }, erreur, nullptr, d))
        << erreur;
    ASSERT_EQ(attendues.size(), 3u);

    Conversation m(voix);
    m.commencer();
    plat(m);
    const auto dits = dire(m, ssml);
    for (const auto& [nom, place] : attendues) EXPECT_EQ(avantMarque(dits, nom), place) << nom;
    // Each mark before the word that follows it, at most a piece's head before.
    const auto debutDe = [&](const std::string& mot) {
        for (const auto& w : mots)
            if (w.texte == mot) return w.debut;
        ADD_FAILURE() << "no word " << mot;
        return std::size_t{0};
    };
    for (const auto& [nom, mot] : std::map<std::string, std::string>{{"a", "Il"}, {"b", "merci"}, {"c", "Au"}}) {
        EXPECT_LE(attendues[nom], debutDe(mot)) << nom;
        EXPECT_LT(debutDe(mot) - attendues[nom], 44100u / 5) << nom;
    }
}

TEST(sd_voxcat, stop_a_tout_moment_et_pret_pour_la_suite) {
    Conversation m(voix);
    m.commencer();
    plat(m);
    std::string long_;
    for (int i = 0; i < 40; ++i) long_ += "Voici une phrase qui ne finira pas avant qu'on l'arrête. ";

    // Before any message: nothing to stop, nothing said.
    m.envoyer("STOP\n");
    EXPECT_TRUE(m.pendant(0.3).empty());
    serventEncore(m, "STOP before any message");

    // At once after the message: it begins and stops, never ends.
    m.message("SPEAK", long_);
    m.envoyer("STOP\n");
    Lignes d = essai::lignes(m.jusqua("703 STOP", 5));
    EXPECT_EQ(d, (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "703 STOP"}));
    serventEncore(m, "STOP right after SPEAK");

    // While it plays: stopped within a block or two, the audio sent
    // meanwhile no more than the pace allows.
    m.message("SPEAK", long_);
    const auto commence = m.jusqua("701 BEGIN");
    m.pendant(0.5);
    m.envoyer("STOP\n");
    const auto t0 = std::chrono::steady_clock::now();
    const auto apres = m.jusqua("703 STOP", 5);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_FALSE(apres.empty());
    EXPECT_EQ(apres.back().ligne, "703 STOP");
    EXPECT_LT(ms, 1000);
    EXPECT_LT(essai::audio(apres).size(), 44100u / 2) << "more than half a second sent after STOP";
    serventEncore(m, "STOP while speaking");

    // After its end: nothing.
    m.envoyer("STOP\n");
    EXPECT_TRUE(m.pendant(0.3).empty());
    serventEncore(m, "STOP after the end");
}

TEST(sd_voxcat, pause_a_la_marque_suivante) {
    Conversation m(voix);
    m.commencer();
    plat(m);
    m.message("SPEAK", "<speak>Un.<mark name=\"a\"/>Deux.<mark name=\"b\"/>Trois.</speak>");
    m.envoyer("PAUSE\n");
    const auto dits = m.jusqua("704 PAUSE", 10);
    EXPECT_EQ(deroulement(dits), (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO",
                                         "700-a", "700 INDEX MARK", "704 PAUSE"}));
    EXPECT_TRUE(essai::audio(dits) == parModule("Un."));
    EXPECT_TRUE(m.pendant(0.3).empty()) << "nothing after the pause";
    serventEncore(m, "PAUSE");
}

// The settings change the sound as a screen reader user expects; letters,
// keys, spelling and punctuation are said by their French names.
TEST(sd_voxcat, reglages_lettres_touches_et_ponctuation) {
    Conversation m(voix);
    m.commencer();
    const auto regler = [&](const std::string& lignes) {
        m.envoyer("SET\n" + lignes + ".\n");
        m.jusqua("203 OK SETTINGS RECEIVED");
    };
    const std::string phrase = "Bonjour à tous, il fait beau.";
    const auto base = essai::audio(dire(m, phrase));
    regler("rate=100\n");
    const auto vite = essai::audio(dire(m, phrase));
    regler("rate=-100\n");
    const auto lent = essai::audio(dire(m, phrase));
    // Volume as espeak-ng's module makes it: 0 the voice's standard loudness,
    // -50 half of it, -100 silence (100, twice it, reaches the limiter).
    regler("rate=0\nvolume=0\n");
    const auto standard = essai::audio(dire(m, phrase));
    regler("volume=-50\n");
    const auto moitie = essai::audio(dire(m, phrase));
    regler("volume=-100\n");
    const auto muet = essai::audio(dire(m, phrase));
    regler("volume=100\n");
    EXPECT_LE(vite.size(), base.size() * 4 / 10);
    EXPECT_GE(lent.size(), base.size() * 3 / 2);
    EXPECT_NEAR(crete(moitie), crete(standard) / 2, crete(standard) / 10);
    EXPECT_GT(crete(base), crete(standard));
    EXPECT_LE(crete(muet), 1);

    // Faster for the rest: these compare the module with itself.
    regler("rate=100\n");
    const struct {
        const char* quoi;
        std::string reglages, commande, texte, commeSiOnDisait;
    } cas[] = {
        {"a letter", "cap_let_recogn=none\n", "CHAR", "b", "bé"},
        {"space", "", "CHAR", "space", "espace"},
        {"a capital, by a word", "cap_let_recogn=spell\n", "CHAR", "B", "majuscule bé"},
        {"a sign", "", "CHAR", "@", "arobase"},
        {"keys together", "", "KEY", "control_alt_delete", "contrôle alt supprimer"},
        {"a key of the keypad", "", "KEY", "kp-enter", "pavé entrée"},
        {"spelling", "spelling_mode=on\n", "SPEAK", "Oui", "o u i"},
        {"all punctuation", "spelling_mode=off\ncap_let_recogn=none\npunctuation_mode=all\n", "SPEAK", "Oui, non.",
         "Oui virgule, non point."},
        {"some punctuation", "punctuation_mode=some\n", "SPEAK", "Oui, 3 + 4.", "Oui, 3  plus  4."},
    };
    for (const auto& c : cas) {
        regler(c.reglages);
        const auto dit = essai::audio(dire(m, c.texte, c.commande.c_str()));
        regler("punctuation_mode=none\nspelling_mode=off\n");
        const auto attendu = essai::audio(dire(m, c.commeSiOnDisait));
        EXPECT_GT(dit.size(), 0u) << c.quoi;
        EXPECT_TRUE(dit == attendu) << c.quoi << ": " << dit.size() << " samples for " << attendu.size();
        regler("punctuation_mode=none\nspelling_mode=off\ncap_let_recogn=none\n");
    }

    // A capital by pitch: the same letter, said higher.
    regler("rate=0\ncap_let_recogn=icon\n");
    const auto haute = essai::audio(dire(m, "B", "CHAR"));
    const auto basse = essai::audio(dire(m, "b", "CHAR"));
    EXPECT_GT(haute.size(), 0u);
    EXPECT_FALSE(haute == basse);
}

// The user's own voices (XDG_DATA_HOME) are listed and chosen by name, as
// dire finds them; one that cannot speak is neither listed nor chosen.
TEST(sd_voxcat, les_voix_de_l_utilisateur_par_leur_nom) {
    essai::Dossier donnees;
    const fs::path lieu = donnees / "voxcat" / "voix";
    for (const char* nom : {"ma-voix", "moitie"}) {
        fs::create_directories(lieu / nom);
        for (const auto& f : fs::directory_iterator(voix)) fs::copy_file(f.path(), lieu / nom / f.path().filename());
    }
    fs::remove(lieu / "moitie" / "zz.dp");
    // Names that would break the protocol's lines and columns: never listed.
    for (const char* nom : {"saut\nde ligne", "ta\tbulation"}) fs::copy(lieu / "ma-voix", lieu / nom);
    essai::Environnement xdg("XDG_DATA_HOME", donnees.chemin().c_str());
    // Another voice speaks until ma-voix is chosen.
    Conversation m(std::string(VOXCAT_SOURCE_DIR) + "/voix/naturelle");
    m.commencer();
    m.envoyer("LIST VOICES\n");
    EXPECT_EQ(essai::lignes(m.jusqua("200 OK VOICE LIST SENT")),
              (Lignes{"200-espeak\tfr-FR\tnone", "200-ma-voix\tfr-FR\tnone", "200-naturelle\tfr-FR\tnone",
                      "200 OK VOICE LIST SENT"}));
    plat(m);
    const auto ici = parModule("Oui.");
    EXPECT_FALSE(essai::audio(dire(m, "Oui.")) == ici);
    // A voice the module has but cannot speak with is refused in the log,
    // once, and the voice speaking goes on; a name it does not know (another
    // module's voice) is only logged. The SET is answered as any other: the
    // server says no message whose SET fails, and crashes at the next one.
    const std::string recu = "203 OK SETTINGS RECEIVED";
    const struct {
        const char* voix;
        bool maVoix;          // ma-voix speaks after it
        const char* journal;  // what the log says, or null
    } cas[] = {
        {"ma-voix", true, nullptr},
        {"moitie", true, "voix moitie refusée: voix à moitié faite (1 unité sur 677 manque : zz.dp)\n"},
        {"inconnue", true, "réglage ignoré: synthesis_voice=inconnue\n"},
        {"NULL", false, nullptr},
    };
    for (const auto& c : cas) {
        m.envoyer(std::string("SET\nsynthesis_voice=") + c.voix + "\n.\n");
        EXPECT_EQ(essai::lignes(m.jusqua(recu, 10)), (Lignes{"207 OK RECEIVING SETTINGS", recu})) << c.voix;
        EXPECT_EQ(essai::audio(dire(m, "Oui.")) == ici, c.maVoix) << c.voix;
        if (c.journal) {
            EXPECT_NE(m.erreurs().find(c.journal), std::string::npos) << c.voix << "\n" << m.erreurs();
        }
    }

    // The refused voice keeps none of the SET's other settings from being
    // applied, and asked again (before every message) it is not logged again.
    m.envoyer("SET\nsynthesis_voice=ma-voix\n.\n");
    m.jusqua(recu);
    const auto refus = [&] {
        const std::string j = m.erreurs();
        std::size_t n = 0;
        for (std::size_t k = j.find("voix moitie refusée"); k != std::string::npos; k = j.find("voix moitie refusée", k + 1)) ++n;
        return n;
    };
    const std::size_t avant = refus();
    m.envoyer("SET\nsynthesis_voice=moitie\nvolume=-100\n.\n");
    m.jusqua(recu);
    const auto muet = essai::audio(dire(m, "Oui."));
    EXPECT_EQ(muet.size(), ici.size());
    EXPECT_LE(crete(muet), 1);
    m.envoyer("SET\nsynthesis_voice=moitie\nvolume=0\n.\n");
    m.jusqua("203 OK SETTINGS RECEIVED");
    EXPECT_TRUE(essai::audio(dire(m, "Oui.")) == ici) << "ma-voix no longer speaks";
    EXPECT_EQ(refus(), avant + 1) << m.erreurs();
}

TEST(sd_voxcat, mauvaises_entrees_un_mot_au_journal_et_il_sert_encore) {
    const struct {
        const char* quoi;
        std::string entree;
        Lignes reponse;
        std::string journal;  // what the log line says, or empty
    } cas[] = {
        {"unknown command", "BONJOUR\n", {"300 ERR UNKNOWN COMMAND"}, "commande inconnue: BONJOUR"},
        {"setting without a value", "SET\nrate\n.\n", {"207 OK RECEIVING SETTINGS", "302 ERROR BAD SYNTAX"}, "réglage illisible"},
        {"unknown values",
         "SET\nrate=vite\npitch=500\npunctuation_mode=bizarre\nsynthesis_voice=../../etc\nfrobnicate=1\n.\n",
         {"207 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED"}, "réglage ignoré: pitch=500"},
        // Said as nothing: taken, begun and ended with no sound, as
        // espeak-ng's module does, so that no client waits for its end.
        {"empty message", "SPEAK\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"nothing to say", "SPEAK\n\xe4\xbd\xa0\xe5\xa5\xbd ...\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"an ellipsis", "SPEAK\n....\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"signs", "SPEAK\n<speak>?!</speak>\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"a dash", "SPEAK\n\xe2\x80\x94\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"blanks", "SPEAK\n \t \n   \n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "rien à dire"},
        {"a character on two lines", "CHAR\na\nb\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "plus d'une ligne"},
        // A NUL is a character too: named, not lost.
        {"a NUL character", std::string("CHAR\n\0\n.\n", 9),
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}, ""},
        {"audio through ALSA", "AUDIO\naudio_output_method=alsa\n.\n",
         {"207 OK RECEIVING AUDIO SETTINGS", "303 ERROR INVALID PARAMETER OR VALUE"}, "sortie son refusée"},
        {"invalid UTF-8", "SPEAK\n\xff\xfe Bonjour \xc3\n.\n",
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}, ""},
        {"malformed SSML", "SPEAK\n<speak>Bonjour <mark name=\"x</speak>\n.\n",
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}, "SSML mal formé"},
        {"a sound icon the folder lacks", "SOUND_ICON\nmessage\n.\n",
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "icône sans son"},
        {"a sound icon as a path", "SOUND_ICON\n../../etc/passwd\n.\n",
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "icône refusée"},
        {"PAUSE with nothing said", "PAUSE\n", {}, ""},
    };
    Conversation m(voix);
    m.commencer();
    plat(m);
    for (const auto& c : cas) {
        m.envoyer(c.entree);
        const Lignes d = c.reponse.empty() ? deroulement(m.pendant(0.3)) : deroulement(m.jusqua(c.reponse.back(), 10));
        EXPECT_EQ(d, c.reponse) << c.quoi;
        if (!c.journal.empty()) {
            EXPECT_NE(m.erreurs().find(c.journal), std::string::npos) << c.quoi << "\n" << m.erreurs();
        }
        serventEncore(m, c.quoi);
    }
}

TEST(sd_voxcat, dix_mega_octets_de_texte) {
    std::string texte;
    while (texte.size() < 10u << 20) texte += "Bonjour à tous, voici un très long texte. ";
    Conversation m(voix);
    m.commencer();
    plat(m);
    const auto t0 = std::chrono::steady_clock::now();
    m.message("SPEAK", texte);
    const auto debut = m.jusqua("701 BEGIN", 20);
    ASSERT_FALSE(debut.empty());
    EXPECT_EQ(debut.back().ligne, "701 BEGIN") << m.erreurs();
    m.pendant(0.3);
    m.envoyer("STOP\n");
    const auto fin = m.jusqua("703 STOP", 5);
    ASSERT_FALSE(fin.empty());
    EXPECT_EQ(fin.back().ligne, "703 STOP");
    std::cout << "10 MB: first audio after "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() << " s in all\n";
    serventEncore(m, "after 10 MB");
}

// Past the limit, a command line or a message is read to its end, refused,
// and its memory given back.
TEST(sd_voxcat, trop_long_refuse_et_rendu) {
    Conversation m(voix);
    m.commencer();
    plat(m);
    serventEncore(m, "before");
    const long avant = m.residente();
    const std::string ligne(20u << 20, 'x');
    const struct {
        const char* quoi;
        std::string entree;
        Lignes reponse;
        std::string journal;
    } cas[] = {
        {"a 20 MB command line", ligne + "\n", {"300 ERR UNKNOWN COMMAND"}, "ligne de plus de 16 Mo refusée"},
        {"a 20 MB line in a message", "SPEAK\n" + ligne + "\n.\n", {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"},
         "message de plus de 16 Mo, rien dit"},
        {"a message of 20 lines of 1 MB", "SPEAK\n" + [] {
             std::string s;
             for (int i = 0; i < 20; ++i) s += std::string(1u << 20, 'a') + "\n";
             return s;
         }() + ".\n",
         {"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "702 END"}, "message de plus de 16 Mo, rien dit"},
    };
    for (const auto& c : cas) {
        std::thread ecrivain([&] { m.envoyer(c.entree); });
        const Lignes d = deroulement(m.jusqua(c.reponse.back(), 20));
        ecrivain.join();
        EXPECT_EQ(d, c.reponse) << c.quoi;
        EXPECT_NE(m.erreurs().find(c.journal), std::string::npos) << c.quoi << "\n" << m.erreurs();
        serventEncore(m, c.quoi);
        // Some room for the heap's own settling, far below the 16 MB refused.
        // AddressSanitizer's allocator holds freed blocks in quarantine: the
        // resident size says nothing there.
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(m.residente(), avant + 8 * 1024) << c.quoi << ": " << avant << " kB before";
#else
        (void)avant;
#endif
    }

    // A text just under the limit, taken, begun and stopped: its memory back
    // too, the resident size within a fifth of what it was before.
    std::string texte;
    while (texte.size() < 15u << 20) texte += "Bonjour à tous, voici un très long texte. ";
    const long avantTexte = m.residente();
    std::thread ecrivain([&] { m.message("SPEAK", texte); });
    const auto debut = m.jusqua("701 BEGIN", 20);
    ecrivain.join();
    ASSERT_FALSE(debut.empty());
    m.envoyer("STOP\n");
    m.jusqua("703 STOP", 5);
    serventEncore(m, "after 15 MB");
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(m.residente(), avantTexte * 6 / 5) << avantTexte << " kB before";
#else
    (void)avantTexte;
#endif
}

TEST(sd_voxcat, le_serveur_parti) {
    // Its input closed while it speaks: the module ends, silently for the server, with a log line.
    {
        Conversation m(voix);
        m.commencer();
        m.message("SPEAK", "Une phrase que personne n'entendra jusqu'au bout.");
        m.jusqua("701 BEGIN");
        m.fermerEntree();
        EXPECT_EQ(m.statut(5), 0);
        EXPECT_NE(m.erreurs().find("le serveur est parti"), std::string::npos) << m.erreurs();
    }
    // Its output closed: the next reply fails, the module ends with status 2.
    {
        Conversation m(voix);
        m.commencer();
        m.message("SPEAK", "Une phrase que personne n'entendra jusqu'au bout.");
        m.jusqua("701 BEGIN");
        m.fermerSortie();
        m.envoyer("SPEAK\nEncore.\n.\n");
        EXPECT_EQ(m.statut(5), 2);
        EXPECT_NE(m.erreurs().find("fermé le canal de sortie"), std::string::npos) << m.erreurs();
    }
}

}  // namespace
