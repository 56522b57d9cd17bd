// SPDX-License-Identifier: GPL-3.0-or-later
// The module's reading of a message: SSML into pieces, names of signs and keys.
#include <gtest/gtest.h>

#include "lecture.h"
#include "ssml.h"

namespace {

using voxcat::Morceau;

// The pieces written short: "t:text", "m:name", "s:ms", "e:text to spell".
std::vector<std::string> resume(const std::vector<Morceau>& morceaux) {
    std::vector<std::string> r;
    for (const Morceau& m : morceaux) {
        // The prefix puts the kind into the compared string, so a mark named "x" can't pass for
        // the text "x".
        switch (m.genre) {
        case Morceau::texte: r.push_back("t:" + m.contenu); break;
        case Morceau::marque: r.push_back("m:" + m.contenu); break;
        case Morceau::silence: r.push_back("s:" + std::to_string(m.millisecondes)); break;
        case Morceau::epeler: r.push_back("e:" + m.contenu); break;
        }
    }
    return r;
}

TEST(ssml, ce_que_la_parole_en_garde) {
    const struct {
        const char* quoi;
        std::string entree;
        std::vector<std::string> morceaux;
        bool avertit;
    } cas[] = {
        {"entities and character references", "<speak>a &lt;b&gt; &amp; &quot;&apos; &#233;&#x41;</speak>",
         {"t:a <b> & \"' éA"}, false},
        {"marks, quotes of either kind", "x<mark name='m&amp;1'/>y<ssml:mark name=\"fin\"/>",
         {"t:x", "m:m&1", "t:y", "m:fin"}, false},
        {"breaks by time and strength", "a<break time=\"1.5s\"/>b<break time='20ms'/><break strength=\"weak\"/>c<break/>",
         {"t:a", "s:1500", "t:b", "s:20", "s:250", "t:c", "s:400"}, false},
        {"no break at all", "a<break strength=\"none\"/>b", {"t:ab"}, false},
        {"a break too long is cut", "a<break time=\"99999s\"/>", {"t:a", "s:10000"}, false},
        {"a break of unreadable time", "a<break time=\"bientôt\"/>", {"t:a", "s:400"}, true},
        {"paragraphs and sentences end with a pause", "<p>Un</p><p><s>Deux.</s><s>Trois</s></p>",
         {"t:Un", "s:400", "t:Deux.", "s:0", "t:Trois", "s:400"}, false},
        {"spelled", "<say-as interpret-as=\"characters\">ab</say-as>c<say-as interpret-as=\"date\">1/2</say-as>",
         {"e:ab", "t:c1/2"}, false},
        {"other tags, comments, declarations, CDATA",
         "<?xml version=\"1.0\"?><!DOCTYPE speak><speak><!-- rien --><prosody rate=\"fast\">vite</prosody>"
         "<![CDATA[<a>]]></speak>",
         {"t:vite", "t:<a>"}, false},
        {"a lone '<'", "a < b", {"t:a < b"}, true},
        {"a tag never closed", "a <mark name=\"x", {"t:a <mark name=\"x"}, true},
        {"an attribute without quotes", "a<mark name=x/>b", {"t:a<mark name=x/>b"}, true},
        {"an unknown entity", "a &nbsp; &#0; &#xD800; b", {"t:a &nbsp; &#0; &#xD800; b"}, true},
        {"a comment never closed", "a<!-- b", {"t:a<!-- b"}, true},
        {"a mark without a name", "a<mark/>b", {"t:ab"}, true},
        {"nothing", "", {}, false},
    };
    for (const auto& c : cas) {
        std::string avertissement;
        EXPECT_EQ(resume(voxcat::lireSsml(c.entree, avertissement)), c.morceaux) << c.quoi;
        EXPECT_EQ(!avertissement.empty(), c.avertit) << c.quoi << ": " << avertissement;
    }
}

TEST(lecture, noms_des_signes_lettres_et_touches) {
    using voxcat::Capitales;
    using voxcat::Ponctuation;
    const std::string texte = "Oui, 3 + 4 (environ) @ toi.";
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::aucune), texte);
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::quelques), "Oui, 3  plus  4 (environ)  arobase  toi.");
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::plupart),
              "Oui, 3  plus  4  parenthèse ouvrante environ parenthèse fermante   arobase  toi.");
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::toute),
              "Oui virgule, 3  plus  4  parenthèse ouvrante environ parenthèse fermante   arobase  toi point.");
    // The user's list, as espeak-ng's module takes one: only its signs from
    // "some" up, the others of the levels at "all".
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::quelques, "@("), "Oui, 3 + 4  parenthèse ouvrante environ)  arobase  toi.");
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::plupart, "@("), "Oui, 3 + 4  parenthèse ouvrante environ)  arobase  toi.");
    EXPECT_EQ(voxcat::direPonctuation(texte, Ponctuation::toute, "@("), voxcat::direPonctuation(texte, Ponctuation::toute));

    const auto dit = [](const std::vector<voxcat::Segment>& s) {
        std::string r;
        for (const auto& x : s) r += (x.capitale ? "[" : "(") + x.texte + (x.capitale ? "]" : ")");
        return r;
    };
    EXPECT_EQ(dit(voxcat::epelerTexte("Été 2", Capitales::aucune)), "(e accent aigu té e accent aigu espace deux)");
    EXPECT_EQ(dit(voxcat::epelerTexte("aBc", Capitales::mot)), "(a majuscule bé cé)");
    EXPECT_EQ(dit(voxcat::epelerTexte("aBc", Capitales::hauteur)), "(a)[bé](cé)");
    EXPECT_EQ(dit(voxcat::epelerTexte("\xff!", Capitales::aucune)), "(point d'exclamation)");
    // Control characters are named, never handed on raw.
    EXPECT_EQ(dit(voxcat::epelerTexte(std::string("\0\x1b", 2), Capitales::aucune)), "(caractère nul caractère de contrôle)");
    // Bytes that are no character, each skipped: an overlong '!', a surrogate, a cut 'é'.
    EXPECT_EQ(dit(voxcat::epelerTexte("\xc0\xa1\xed\xa0\x80" "a\xc3", Capitales::aucune)), "(a)");

    EXPECT_EQ(dit(voxcat::direTouche("control_alt_delete", Capitales::aucune)), "(contrôle alt supprimer)");
    EXPECT_EQ(dit(voxcat::direTouche("_", Capitales::aucune)), "(souligné)");
    EXPECT_EQ(dit(voxcat::direTouche("shift_A", Capitales::mot)), "(majuscule majuscule a)");
    EXPECT_EQ(dit(voxcat::direTouche("kp-enter", Capitales::aucune)), "(pavé entrée)");
    EXPECT_EQ(dit(voxcat::direTouche("kp-5", Capitales::aucune)), "(pavé cinq)");
    EXPECT_EQ(dit(voxcat::direTouche("f12", Capitales::aucune)), "(èfe 12)");
    EXPECT_EQ(dit(voxcat::direTouche("inconnue", Capitales::aucune)), "(inconnue)");
}

}  // namespace
