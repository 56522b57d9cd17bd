// SPDX-License-Identifier: GPL-3.0-or-later
// The SSML reader: pieces, prosody and rewritten content; strict errors where they are; hostile input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "phonemes.h"
#include "ssml.h"
#include "sons_lus.h"

namespace {

using voxcat::Morceau;

// The pieces written short: "t:text", "m:name", "s:ms", "e:text to spell",
// then the factors that are not 1, "t:vite v1.5 h1.12 V0.5".
std::vector<std::string> resume(const std::vector<Morceau>& morceaux) {
    std::vector<std::string> r;
    for (const Morceau& m : morceaux) {
        std::string s;
        switch (m.genre) {
        case Morceau::texte: s = "t:" + m.contenu; break;
        case Morceau::marque: s = "m:" + m.contenu; break;
        case Morceau::silence: s = "s:" + std::to_string(m.millisecondes); break;
        case Morceau::epeler: s = "e:" + m.contenu; break;
        }
        const struct {
            const char* nom;
            double x;
        } facteurs[] = {{" v", m.vitesse}, {" h", m.hauteur}, {" V", m.volume}};
        for (const auto& f : facteurs) {
            if (f.x == 1) continue;
            char x[32];
            std::snprintf(x, sizeof x, "%s%.3g", f.nom, f.x);
            s += x;
        }
        r.push_back(s);
    }
    return r;
}

std::vector<std::string> strict(const std::string& document, std::string& erreur) {
    std::vector<Morceau> m;
    EXPECT_TRUE(voxcat::lireSsmlStrict(document, m, erreur)) << document << ": " << erreur;
    return resume(m);
}

const std::string P0 = std::string(voxcat::debutPhonemes), P1 = std::string(voxcat::finPhonemes);

// Well-formed SSML reads the same in both modes, without a word of warning.
TEST(ssml, documents_bien_formes) {
    const struct {
        const char* quoi;
        std::string entree;
        std::vector<std::string> morceaux;
    } cas[] = {
        {"breaks by time and strength, the longest bounded",
         "<speak>a<break time=\"1.5s\"/>b<break time=' 20ms '/><break strength=\"x-strong\"/><break/>"
         "<break time=\"1e9s\"/><break time=\"0.0004s\"/><break strength=\"none\"/>c</speak>",
         {"t:a", "s:1500", "t:b", "s:20", "s:1000", "s:400", "s:10000", "t:c"}},
        {"a paragraph's end pauses unless its text ends a sentence",
         "<speak><p>Un</p>\n<p><s>Deux.</s><s>Trois</s></p></speak>",
         {"t:Un", "s:400", "t:\nDeux.", "s:0", "t:Trois", "s:400"}},
        {"prosody nested, each factor restored at its close",
         "<speak>a<prosody rate=\"slow\" volume=\"soft\">b<prosody pitch=\"+2st\" rate=\"+20%\">c</prosody>d"
         "</prosody>e</speak>",
         {"t:a", "t:b v0.75 V0.5", "t:c v0.9 h1.12 V0.5", "t:d v0.75 V0.5", "t:e"}},
        {"named values set the caller's factor, signed ones change the one in force",
         "<speak><prosody rate=\"x-fast\"><prosody rate=\"x-slow\">a</prosody><prosody rate=\"-50%\">b</prosody>"
         "</prosody></speak>",
         {"t:a v0.5", "t:b"}},
        {"percentages, hertz, decibels, numbers",
         "<speak><prosody rate=\"150%\" pitch=\"-12st\" volume=\"+6dB\">a</prosody>"
         "<prosody pitch=\"180Hz\" volume=\"50\">b</prosody><prosody pitch=\"+12Hz\" volume=\"silent\">c</prosody>"
         "<prosody rate=\"1.25\" pitch=\"x-high\" volume=\"x-loud\">d</prosody></speak>",
         {"t:a v1.5 h0.5 V2", "t:b h1.5 V0.5", "t:c h1.1 V0", "t:d v1.25 h1.41 V2"}},
        {"factors bounded where a voice still speaks",
         "<speak><prosody rate=\"1000%\" pitch=\"+100st\" volume=\"+80dB\">a</prosody>"
         "<prosody rate=\"0%\" pitch=\"-100st\">b</prosody></speak>",
         {"t:a v4 h4 V4", "t:b v0.25 h0.25"}},
        {"emphasis, by level", "<speak><emphasis>a</emphasis><emphasis level=\"strong\">b</emphasis>"
                               "<emphasis level=\"none\">c</emphasis><emphasis level=\"reduced\">d</emphasis></speak>",
         {"t:a v0.93 h1.06 V1.2", "t:b v0.85 h1.12 V1.4", "t:c", "t:d v1.1 h0.944 V0.7"}},
        {"every piece carries the prosody around it",
         "<speak><prosody rate=\"fast\">a<break time=\"1s\"/><mark name=\"m\"/>"
         "<say-as interpret-as=\"characters\">AB</say-as></prosody></speak>",
         {"t:a v1.5", "s:1000 v1.5", "m:m v1.5", "e:AB v1.5"}},
        {"marks, quotes of either kind, a prefix",
         "<speak>x<mark name='m&amp;1'/>y<ssml:mark name=\"fin\"/></speak>", {"t:x", "m:m&1", "t:y", "m:fin"}},
        {"entities and character references; the phoneme carriers are the reader's own",
         "<speak>a &lt;b&gt; &amp; &quot;&apos; &#233;&#x41;&#xE000;&#57345;</speak>", {"t:a <b> & \"' éA  "}},
        {"the message's own bytes never make phoneme carriers, whole or joined across markup",
         "<speak>\xEE\x80<a/>\x80|\xEE\x80\x81|<sub alias=\"\xEE\">x</sub>\x80\x80</speak>", {"t:   |   |   "}},
        {"sub says its alias, phoneme its phonemes",
         "<speak>Le <sub alias=\"World Wide Web\">WWW</sub> et le <phoneme alphabet=\"ipa\" ph=\"ʃa\">chien</phoneme> "
         "<phoneme ph=\"bɔ̃ˈʒuʁ\"/> <phoneme alphabet=\"x-espeak\" ph=\"l'in^\">lin</phoneme></speak>",
         {"t:Le World Wide Web et le " + P0 + "Sa" + P1 + " " + P0 + "bO~Z'ur" + P1 + " " + P0 + "l'in^" + P1}},
        {"IPA for French: every vowel, nasals, glides, stress on the vowel, marks that say nothing",
         "<speak><phoneme ph=\"a ɑ e ɛ i o ɔ u y ø œ ə ɑ̃ ɔ̃ ɛ̃ œ̃ j w ɥ ɲ ʁ ʃ ʒ ɡ ŋ ˈpaː.ʁi‿ˌɔ̃\"/></speak>",
         {"t:" + P0 + "a a e E i o O u y Y W @ A~ O~ E~ W~ j w y n^ r S Z g N p'ariO~" + P1}},
        {"say-as spells, or rewrites its content as French writes it",
         "<speak><say-as interpret-as=\"characters\">ab</say-as>c "
         "<say-as interpret-as=\"ordinal\">3</say-as> <say-as interpret-as=\"ordinal\">01</say-as> "
         "<say-as interpret-as=\"ordinal\" format=\"f\">1</say-as> <say-as interpret-as=\"ordinal\">2e</say-as> "
         "<say-as interpret-as=\"digits\">123</say-as> <say-as interpret-as=\"cardinal\"> 1234 </say-as>|"
         "<say-as interpret-as=\"telephone\">0612345678</say-as> <say-as interpret-as=\"telephone\">"
         "+33 (0)6 12 34 56 78</say-as> <say-as interpret-as=\"telephone\">112</say-as></speak>",
         {"e:ab", "t:c 3e 1er 1re 2e 1 2 3  1234 |06 12 34 56 78 +33 6 12 34 56 78 1 12"}},
        {"dates in the order of their format",
         "<speak><say-as interpret-as=\"date\" format=\"mdy\">01/03/2027</say-as>|"
         "<say-as interpret-as=\"date\" format=\"dmy\">1-3-2027</say-as>|"
         "<say-as interpret-as=\"date\" format=\"ymd\">2027.12.25</say-as>|"
         "<say-as interpret-as=\"date\" format=\"dm\">29/02</say-as>|"
         "<say-as interpret-as=\"date\" format=\"my\">8/1944</say-as>|"
         "<say-as interpret-as=\"date\" format=\"y\">2027</say-as>|"
         "<say-as interpret-as=\"date\" format=\"dmy\">31/04/2027</say-as>|"
         "<say-as interpret-as=\"date\" format=\"dmy\">3 janvier 2027</say-as>|"
         "<say-as interpret-as=\"date\">03/01/2027</say-as></speak>",
         {"t:3 janvier 2027|1er mars 2027|25 décembre 2027|29 février|août 1944|2027|31/04/2027|3 janvier 2027|"
          "03/01/2027"}},
        {"times of day",
         "<speak><say-as interpret-as=\"time\">14:30</say-as>|<say-as interpret-as=\"time\">8:05:01</say-as>|"
         "<say-as interpret-as=\"time\" format=\"hms12\">2:30 pm</say-as>|"
         "<say-as interpret-as=\"time\">12am</say-as>|<say-as interpret-as=\"time\">9h</say-as>|"
         "<say-as interpret-as=\"time\">25:00</say-as></speak>",
         {"t:14h30|8h05 et 1 seconde|14h30|0h|9h|25:00"}},
        {"say-as of no kind it knows reads its content",
         "<speak><say-as interpret-as=\"unit\">5 km</say-as></speak>", {"t:5 km"}},
        {"other elements: their content, or nothing for what describes the speech",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE speak PUBLIC \"-//W3C//DTD SYNTHESIS 1.0//EN\" \"synthesis.dtd\">\n"
         "<speak version=\"1.1\" xml:lang=\"fr\"><!-- rien --><voice name=\"x\">a</voice>"
         "<lang xml:lang=\"en\">b</lang><audio src=\"x.wav\">c<desc>bruit</desc></audio><metadata>m</metadata>"
         "<inconnu>d</inconnu><![CDATA[<e>]]></speak>",
         {"t:\n\nabcd<e>"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cas) {
        std::string avertissement, erreur;
        EXPECT_EQ(resume(voxcat::lireSsml(c.entree, avertissement)), c.morceaux) << c.quoi;
        EXPECT_EQ(avertissement, "") << c.quoi;
        EXPECT_EQ(strict(c.entree, erreur), c.morceaux) << c.quoi;
    }
}

// <phoneme>'s IPA becomes the names libespeak-ng gives the same word.
TEST(ssml, l_api_donne_les_sons_du_mot) {
    const auto sons = sonsLus;
    const struct {
        const char* ipa;
        const char* mot;
    } cas[] = {{"ʃa", "chat"}, {"bɔ̃ʒuʁ", "bonjour"}, {"ɥit", "huit"},  {"ʒɑ̃", "gens"},    {"liɲ", "ligne"},
               {"bʁœ̃", "brun"}, {"pø", "peu"},       {"sœʁ", "sœur"}, {"fɛ̃", "faim"}, {"ʁəgaʁ", "regard"}};
    for (const auto& c : cas) {
        std::string avertissement;
        const auto m = voxcat::lireSsml(std::string("<speak><phoneme ph=\"") + c.ipa + "\">x</phoneme></speak>",
                                        avertissement);
        ASSERT_EQ(m.size(), 1u) << c.ipa;
        EXPECT_EQ(sons(m[0].contenu), sons(c.mot)) << c.ipa;
    }
}

// Read strictly, the first malformation ends the reading, and the message
// says where it is (columns in characters) and why.
TEST(ssml, erreurs_strictes_et_ou) {
    const struct {
        std::string entree;
        const char* erreur;
    } cas[] = {
        {"<speak>Bonjour", "ligne 1, colonne 1 : <speak> jamais fermé"},
        {"<speak>\n  <p>Un</s></speak>", "ligne 2, colonne 8 : </s> ne ferme pas <p>, ouvert ligne 2, colonne 3"},
        {"<speak/></p>", "ligne 1, colonne 9 : </p> sans balise ouvrante"},
        {"<speak>été &nbsp; b</speak>", "ligne 1, colonne 12 : entité inconnue « &nbsp; »"},
        {"<speak>a & b</speak>", "ligne 1, colonne 10 : « & » seul (écrire &amp;)"},
        {"<speak>a &#1; &#xD800;</speak>", "ligne 1, colonne 10 : entité inconnue « &#1; »"},
        {"<speak>a < b</speak>", "ligne 1, colonne 10 : « < » hors d'une balise (écrire &lt;)"},
        {"<speak><!-- x</speak>", "ligne 1, colonne 8 : commentaire jamais fermé"},
        {"<speak><![CDATA[x</speak>", "ligne 1, colonne 8 : section CDATA jamais fermée"},
        {"<?xml version='1.0'?>\n<!DOCTYPE speak [<!ENTITY a \"b\">]>\n<speak>&a;</speak>",
         "ligne 2, colonne 17 : déclarations d'un DOCTYPE refusées : aucune entité n'est définie ni lue"},
        {"<!DOCTYPE speak SYSTEM \"x.dtd", "ligne 1, colonne 1 : DOCTYPE jamais fermé : la suite est sautée"},
        {"<speak><!ENTITY a 'b'></speak>",
         "ligne 1, colonne 8 : déclaration refusée : aucune entité n'est définie ni lue"},
        {"<speak><mark name=x/></speak>", "ligne 1, colonne 19 : valeur de « name » sans guillemets"},
        {"<speak><mark name/></speak>", "ligne 1, colonne 14 : attribut « name » sans valeur"},
        {"<speak><mark name=\"x/></speak>", "ligne 1, colonne 19 : valeur de « name » jamais fermée"},
        {"<speak><p a='1' a='2'>x</p></speak>", "ligne 1, colonne 17 : attribut « a » répété"},
        {"<speak><p a='1'b='2'>x</p></speak>", "ligne 1, colonne 16 : attribut sans espace devant dans <p>"},
        {"<speak><p a='<'>x</p></speak>", "ligne 1, colonne 14 : « < » dans la valeur de « a » (écrire &lt;)"},
        {"<speak><p a='&x;'>x</p></speak>", "ligne 1, colonne 14 : entité inconnue « &x; »"},
        {"<speak>x</speak a='1'>", "ligne 1, colonne 17 : balise fermante </speak> mal formée"},
        {"<speak><break", "ligne 1, colonne 8 : balise <break> jamais fermée"},
        {"<speak><mark/></speak>", "ligne 1, colonne 8 : <mark> sans nom"},
        {"<speak><break time=\"bientôt\"/></speak>", "ligne 1, colonne 21 : time illisible : « bientôt »"},
        {"<speak><break time=\"-1s\"/></speak>", "ligne 1, colonne 21 : time illisible : « -1s »"},
        {"<speak><break strength=\"fort\"/></speak>", "ligne 1, colonne 25 : strength illisible : « fort »"},
        {"<speak><prosody rate=\"vite\">x</prosody></speak>", "ligne 1, colonne 23 : rate illisible : « vite »"},
        {"<speak><prosody pitch=\"+3dB\">x</prosody></speak>", "ligne 1, colonne 24 : pitch illisible : « +3dB »"},
        {"<speak><emphasis level=\"max\">x</emphasis></speak>", "ligne 1, colonne 25 : level illisible : « max »"},
        {"<speak><sub>x</sub></speak>", "ligne 1, colonne 8 : <sub> sans alias"},
        {"<speak><phoneme>x</phoneme></speak>", "ligne 1, colonne 8 : <phoneme> sans ph"},
        {"<speak><phoneme ph=\"ʃaθ\">x</phoneme></speak>", "ligne 1, colonne 21 : symbole API inconnu « θ » dans ph"},
        {"<speak><phoneme alphabet=\"x-sampa\" ph=\"Sa\">x</phoneme></speak>",
         "ligne 1, colonne 27 : alphabet inconnu « x-sampa »"},
    };
    for (const auto& c : cas) {
        std::vector<Morceau> m(1);
        std::string erreur;
        EXPECT_FALSE(voxcat::lireSsmlStrict(c.entree, m, erreur)) << c.entree;
        EXPECT_EQ(erreur, c.erreur) << c.entree;
        EXPECT_TRUE(m.empty()) << c.entree;
    }
}

// Read leniently, malformed SSML says what it can, and warns.
TEST(ssml, lecture_indulgente) {
    const struct {
        const char* quoi;
        std::string entree;
        std::vector<std::string> morceaux;
    } cas[] = {
        {"a lone '<'", "a < b", {"t:a < b"}},
        {"a tag never closed", "a <mark name=\"x", {"t:a <mark name=\"x"}},
        {"an attribute without quotes", "a<mark name=x/>b", {"t:a<mark name=x/>b"}},
        {"an unknown entity", "a &nbsp; &#0; &#xD800; b", {"t:a &nbsp; &#0; &#xD800; b"}},
        {"a comment never closed", "a<!-- b", {"t:a<!-- b"}},
        {"a mark without a name", "a<mark/>b", {"t:ab"}},
        {"a break of unreadable time", "a<break time=\"bientôt\"/>", {"t:a", "s:400"}},
        {"elements never closed are closed at the end", "<speak><p><prosody rate=\"slow\">Bonjour",
         {"t:Bonjour v0.75", "s:400"}},
        {"a close tag closes what was open inside it",
         "<speak><prosody rate=\"slow\">a<emphasis level=\"none\">b</prosody>c</speak>", {"t:ab v0.75", "t:c"}},
        {"a close tag with nothing to close", "a</p>b", {"t:ab"}},
        {"an unreadable prosody changes nothing", "<prosody rate=\"vite\" volume=\"loud\">a</prosody>",
         {"t:a V1.41"}},
        {"IPA it does not know: the content is read", "<phoneme ph=\"θ\">thin</phoneme>", {"t:thin"}},
        {"a sub without alias: the content is read", "<sub>WWW</sub>", {"t:WWW"}},
        {"a DOCTYPE and its entities skipped whole, never expanded (billion laughs)",
         "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!-- ]> -->"
         "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY x '>]'>]>"
         "<speak>a &lol2; b</speak>",
         {"t:a &lol2; b"}},
        {"an external entity never fetched",
         "<!DOCTYPE speak [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><speak>&x;</speak>", {"t:&x;"}},
        {"a DOCTYPE never closed: nothing after it is read", "a<!DOCTYPE speak [ <speak>b</speak>", {"t:a"}},
    };
    for (const auto& c : cas) {
        std::string avertissement, erreur;
        EXPECT_EQ(resume(voxcat::lireSsml(c.entree, avertissement)), c.morceaux) << c.quoi;
        EXPECT_NE(avertissement, "") << c.quoi;
        std::vector<Morceau> m;
        EXPECT_FALSE(voxcat::lireSsmlStrict(c.entree, m, erreur)) << c.quoi;
    }
}

// Hostile input: each of these would take hours read in quadratic time or
// blow the stack read recursively; they are read in one pass.
TEST(ssml, entrees_hostiles) {
    const auto repeter = [](const std::string& s, std::size_t n) {
        std::string r;
        r.reserve(s.size() * n);
        for (std::size_t i = 0; i < n; ++i) r += s;
        return r;
    };
    const std::size_t n = 100000;
    std::string erreur, avertissement;
    std::vector<Morceau> m;

    // 10^5 elements deep, each raising the stress: the factors stay bounded.
    const std::string profond = "<speak>" + repeter("<emphasis>", n) + "x" + repeter("</emphasis>", n) + "</speak>";
    ASSERT_TRUE(voxcat::lireSsmlStrict(profond, m, erreur)) << erreur;
    EXPECT_EQ(resume(m), std::vector<std::string>{"t:x v0.25 h4 V4"});
    EXPECT_EQ(resume(voxcat::lireSsml(profond, avertissement)), std::vector<std::string>{"t:x v0.25 h4 V4"});

    // As deep and never closed; closed by another name, one by one.
    const std::string ouvert = "<speak>" + repeter("<p>a", n);
    EXPECT_FALSE(voxcat::lireSsmlStrict(ouvert, m, erreur));
    EXPECT_EQ(erreur, "ligne 1, colonne " + std::to_string(8 + 4 * (n - 1)) + " : <p> jamais fermé");
    EXPECT_EQ(voxcat::lireSsml(ouvert, avertissement).size(), 2 * n);
    EXPECT_EQ(voxcat::lireSsml(repeter("<s>", n) + repeter("</p>", n), avertissement).size(), 0u);

    // A break of a billion seconds, and a value of ten million digits.
    ASSERT_TRUE(voxcat::lireSsmlStrict("<speak><break time=\"1e9s\"/><break time=\"" + repeter("9", 10000000) +
                                           "ms\"/></speak>",
                                       m, erreur))
        << erreur;
    EXPECT_EQ(resume(m), (std::vector<std::string>{"s:10000", "s:10000"}));
    const std::string grande = "<speak><mark name=\"" + repeter("&amp;", 2000000) + "\"/></speak>";
    ASSERT_TRUE(voxcat::lireSsmlStrict(grande, m, erreur)) << erreur;
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].contenu.size(), 2000000u);

    // Rewritings nested deep: each byte rewritten once, not once per level.
    const std::string chiffres = "<speak>" + repeter("<say-as interpret-as=\"digits\">", n) + repeter("12", n) +
                                 repeter("</say-as>", n) + "</speak>";
    ASSERT_TRUE(voxcat::lireSsmlStrict(chiffres, m, erreur)) << erreur;
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].contenu.size(), 4 * n - 1);

    // A warning quotes at most the start of a huge value.
    voxcat::lireSsml("<break time=\"" + repeter("x", 1000000) + "\"/>", avertissement);
    EXPECT_LT(avertissement.size(), 100u);

    // Malformations that would each be searched to the end, again and again.
    for (const std::string& motif : {std::string("&"), std::string("&#x"), std::string("<!--"), std::string("<?"),
                                     std::string("<![CDATA["), std::string("<a b=\""), std::string("<a b='\" c='"),
                                     std::string("<a "), std::string("<!x"), std::string("<a b='<a b=\"")}) {
        const std::string texte = repeter(motif, 1000000 / motif.size());
        const auto lu = voxcat::lireSsml(texte, avertissement);
        std::size_t taille = 0;
        for (const Morceau& x : lu) taille += x.contenu.size();
        EXPECT_LE(taille, texte.size()) << motif;
        EXPECT_NE(avertissement, "") << motif;
        EXPECT_FALSE(voxcat::lireSsmlStrict(texte, m, erreur)) << motif;
    }
}

}  // namespace
