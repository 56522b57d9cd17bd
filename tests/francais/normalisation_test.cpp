// SPDX-License-Identifier: GPL-3.0-or-later
// French as written, read as said: a table of written forms and their words for each kind of token.
#include <gtest/gtest.h>

#include <string>

#include "normalisation.h"
#include "phrases.h"

namespace {

struct Cas {
    const char* ecrit;
    const char* dit;
};

template <std::size_t N>
void verifier(const Cas (&cas)[N]) {
    for (const Cas& c : cas) EXPECT_EQ(voxcat::normaliser(c.ecrit), c.dit) << "written: " << c.ecrit;
}

TEST(normalisation, nombres) {
    const Cas cas[] = {
        {"0", "zéro"},
        {"1", "un"},
        {"16", "seize"},
        {"17", "dix-sept"},
        {"21", "vingt et un"},
        {"22", "vingt-deux"},
        {"70", "soixante-dix"},
        {"71", "soixante et onze"},
        {"77", "soixante-dix-sept"},
        {"80", "quatre-vingts"},
        {"81", "quatre-vingt-un"},
        {"91", "quatre-vingt-onze"},
        {"99", "quatre-vingt-dix-neuf"},
        {"100", "cent"},
        {"101", "cent un"},
        {"200", "deux cents"},
        {"280", "deux cent quatre-vingts"},
        {"1000", "mille"},
        {"1984", "mille neuf cent quatre-vingt-quatre"},
        {"2027", "deux mille vingt-sept"},
        {"80 000", "quatre-vingt mille"},
        {"200 000", "deux cent mille"},
        {"1 000 000", "un million"},
        {"80 000 000", "quatre-vingts millions"},
        {"2\xC2\xA0" "500\xC2\xA0" "000", "deux millions cinq cent mille"},
        {"3\xE2\x80\xAF" "000", "trois mille"},
        {"1.000", "mille"},
        {"1 000 000 000", "un milliard"},
        {"007", "zéro zéro sept"},
        {"3,14", "trois virgule quatorze"},
        {"0,5", "zéro virgule cinq"},
        {"2,05", "deux virgule zéro cinq"},
        {"3.5", "trois virgule cinq"},
        {"1 000 000 habitants", "un million d'habitants"},
        {"2 000 000 de personnes", "deux millions de personnes"},
        {"1 fois", "une fois"},
        {"21 heures", "vingt et une heures"},
        {"31 pages", "trente et une pages"},
        {"en 2019 100 personnes", "en deux mille dix-neuf cent personnes"},
    };
    verifier(cas);
}

TEST(normalisation, heures) {
    const Cas cas[] = {
        {"Il est 14h30.", "Il est quatorze heures trente."},
        {"14 h 30", "quatorze heures trente"},
        {"8h", "huit heures"},
        {"15 h", "quinze heures"},
        {"1h", "une heure"},
        {"21h", "vingt et une heures"},
        {"0h15", "zéro heure quinze"},
        {"8h05", "huit heures cinq"},
        {"14h01", "quatorze heures une"},
        {"14h00", "quatorze heures"},
        {"08:15", "huit heures quinze"},
        {"08:15:30", "huit heures quinze minutes trente secondes"},
        {"36 h", "trente-six heures"},
        {"8h60", "8h60"},
        {"25:00", "25:00"},
    };
    verifier(cas);
}

TEST(normalisation, ordinaux) {
    const Cas cas[] = {
        {"1er", "premier"},
        {"1re", "première"},
        {"1ère", "première"},
        {"1ers", "premiers"},
        {"1res", "premières"},
        {"2e", "deuxième"},
        {"2ème", "deuxième"},
        {"2nd", "second"},
        {"2nde", "seconde"},
        {"3e", "troisième"},
        {"5e", "cinquième"},
        {"9e", "neuvième"},
        {"21e", "vingt et unième"},
        {"75e", "soixante-quinzième"},
        {"80e", "quatre-vingtième"},
        {"100e", "centième"},
        {"1000e", "millième"},
        {"les 10es", "les dixièmes"},
        {"1\xE1\xB5\x89\xCA\xB3", "premier"},
        {"2er", "2er"},
        {"3nd", "3nd"},
    };
    verifier(cas);
}

TEST(normalisation, chiffres_romains) {
    const Cas cas[] = {
        {"le XIXe siècle", "le dix-neuvième siècle"},
        {"la Ve République", "la cinquième République"},
        {"le IIIe Reich", "le troisième Reich"},
        {"le XXIe siècle", "le vingt et unième siècle"},
        {"le XIX siècle", "le dix-neuvième siècle"},
        {"Louis XIV", "Louis quatorze"},
        {"Louis Ier", "Louis premier"},
        {"Louis I", "Louis premier"},
        {"Élisabeth II", "Élisabeth deux"},
        {"Élisabeth Ire", "Élisabeth première"},
        {"Jean-Paul II", "Jean-Paul deux"},
        {"Benoît XVI", "Benoît seize"},
        {"Henri IV.", "Henri quatre."},
        {"chapitre IV", "chapitre quatre"},
        {"Chapitre XII", "Chapitre douze"},
        {"tome III", "tome trois"},
        {"acte II, scène V", "acte deux, scène cinq"},
        {"chap. IV", "chapitre quatre"},
        {"Vatican II", "Vatican deux"},
        {"en l'an MMXXIV", "en l'an deux mille vingt-quatre"},
        {"MMXXIV", "MMXXIV"},
        // words that look Roman stay words
        {"MIX", "MIX"},
        {"CIVIL", "CIVIL"},
        {"Vive la France", "Vive la France"},
        {"DC", "DC"},
        {"C'est", "C'est"},
        {"I am", "I am"},
        {"Le chat", "Le chat"},
        {"Ce jour", "Ce jour"},
        {"Les gens", "Les gens"},
        {"Des amis", "Des amis"},
        {"Mes amis", "Mes amis"},
        {"Vers midi", "Vers midi"},
        {"Louis IIII", "Louis IIII"},
        {"un XIV", "un XIV"},
    };
    verifier(cas);
}

TEST(normalisation, dates) {
    const Cas cas[] = {
        {"le 03/01/2027", "le trois janvier deux mille vingt-sept"},
        {"le 3/1/27", "le trois janvier deux mille vingt-sept"},
        {"le 01/05/1999", "le premier mai mille neuf cent quatre-vingt-dix-neuf"},
        {"le 2027-01-03", "le trois janvier deux mille vingt-sept"},
        {"le 14.07.1789", "le quatorze juillet mille sept cent quatre-vingt-neuf"},
        {"le 1er janvier", "le premier janvier"},
        {"le 12/05", "le douze mai"},
        {"le 29/02/2024", "le vingt-neuf février deux mille vingt-quatre"},
        {"99/99/9999", "99/99/9999"},
        {"31/04/2020", "31/04/2020"},
        {"00/00/0000", "00/00/0000"},
    };
    verifier(cas);
}

TEST(normalisation, monnaies) {
    const Cas cas[] = {
        {"12,50 €", "douze euros cinquante"},
        {"12,50\xC2\xA0€", "douze euros cinquante"},
        {"€12.50", "douze euros cinquante"},
        {"12 €", "douze euros"},
        {"12€", "douze euros"},
        {"12€50", "douze euros cinquante"},
        {"1 €", "un euro"},
        {"0,50 €", "cinquante centimes"},
        {"0,01 €", "un centime"},
        {"2,5 €", "deux euros cinquante"},
        {"1 000 000 €", "un million d'euros"},
        {"$5", "cinq dollars"},
        {"5 $", "cinq dollars"},
        {"0,25 $", "vingt-cinq cents"},
        {"1 £", "une livre"},
        {"£3", "trois livres"},
        {"CHF 20", "vingt francs suisses"},
        {"20 CHF", "vingt francs suisses"},
        {"30 EUR", "trente euros"},
        {"12,50 euros", "douze euros cinquante"},
        {"3 dollars", "trois dollars"},
        {"un euro", "un euro"},
    };
    verifier(cas);
}

TEST(normalisation, unites) {
    const Cas cas[] = {
        {"1 km", "un kilomètre"},
        {"1,5 km", "un virgule cinq kilomètres"},
        {"5km", "cinq kilomètres"},
        {"5 m", "cinq mètres"},
        {"1,80 m", "un mètre quatre-vingts"},
        {"3 cm", "trois centimètres"},
        {"2 mm", "deux millimètres"},
        {"500 g", "cinq cents grammes"},
        {"2 kg", "deux kilogrammes"},
        {"10 mg", "dix milligrammes"},
        {"1 L", "un litre"},
        {"33 cL", "trente-trois centilitres"},
        {"250 mL", "deux cent cinquante millilitres"},
        {"20 °C", "vingt degrés Celsius"},
        {"-5 °C", "moins cinq degrés Celsius"},
        {"50 %", "cinquante pour cent"},
        {"50%", "cinquante pour cent"},
        {"3 ‰", "trois pour mille"},
        {"90 km/h", "quatre-vingt-dix kilomètres heure"},
        {"20 m²", "vingt mètres carrés"},
        {"2 m³", "deux mètres cubes"},
        {"1 min", "une minute"},
        {"21 min", "vingt et une minutes"},
        {"10 s", "dix secondes"},
        {"4 Go", "quatre gigaoctets"},
        {"700 Mo", "sept cents mégaoctets"},
        {"1 Ko", "un kilooctet"},
        {"2 000 000 km", "deux millions de kilomètres"},
        // a unit only after a number
        {"m", "m"},
        {"le m de mot", "le m de mot"},
        {"3 minutes", "trois minutes"},
        {"2 s'il le faut", "deux s'il le faut"},
    };
    verifier(cas);
}

TEST(normalisation, signes_et_fractions) {
    const Cas cas[] = {
        {"−5", "moins cinq"},
        {"-5", "moins cinq"},
        {"+3", "plus trois"},
        {"±2", "plus ou moins deux"},
        {"3 + 4 = 7", "trois plus quatre égale sept"},
        {"3+4=7", "trois plus quatre égale sept"},
        {"9 - 4 = 5", "neuf moins quatre égale cinq"},
        {"6 × 7", "six fois sept"},
        {"3 x 4", "trois fois quatre"},
        {"8 ÷ 2", "huit divisé par deux"},
        {"3 < 4", "trois inférieur à quatre"},
        {"5 > 2", "cinq supérieur à deux"},
        {"x ≤ 3", "x inférieur ou égal à trois"},
        {"Tom & Jerry", "Tom et Jerry"},
        {"1/2", "un demi"},
        {"3/4", "trois quarts"},
        {"2/3", "deux tiers"},
        {"1/3", "un tiers"},
        {"5/8", "cinq huitièmes"},
        {"1/10", "un dixième"},
        {"24/7", "24/7"},
        // not signs
        {"a - b", "a - b"},
        {"R&D", "R&D"},
        {"<b>", "<b>"},
        {"A-1", "A-un"},
        {"COVID-19", "COVID-dix-neuf"},
    };
    verifier(cas);
}

TEST(normalisation, telephones_et_intervalles) {
    const Cas cas[] = {
        {"06 12 34 56 78", "zéro six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"06.12.34.56.78", "zéro six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"06-12-34-56-78", "zéro six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"0612345678", "zéro six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"01 00 00 00 01", "zéro un zéro zéro zéro zéro zéro zéro zéro un"},
        {"+33 6 12 34 56 78", "plus trente-trois six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"+33 (0)6 12 34 56 78", "plus trente-trois six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"+33612345678", "plus trente-trois six douze trente-quatre cinquante-six soixante-dix-huit"},
        {"10-12 ans", "dix à douze ans"},
        {"9h-17h", "neuf heures à dix-sept heures"},
        {"1939-1945", "mille neuf cent trente-neuf à mille neuf cent quarante-cinq"},
        {"10–12", "dix à douze"},
        {"10-12 km", "dix à douze kilomètres"},
    };
    verifier(cas);
}

TEST(normalisation, adresses) {
    const Cas cas[] = {
        {"jean@exemple.fr", "jean arobase exemple point fr"},
        {"Écrivez à jean.dupont@exemple.fr.", "Écrivez à jean point dupont arobase exemple point fr."},
        {"https://www.exemple.fr/a-b", "h t t p s deux points slash slash w w w point exemple point fr slash a tiret b"},
        {"(www.exemple.fr)", "(w w w point exemple point fr)"},
        {"a@b", "a@b"},
        {"un.deux", "un.deux"},
        {"ftp://a.fr/?x=1 ?", "ftp deux points slash slash a point fr slash point d'interrogation x égale 1 ?"},
    };
    verifier(cas);
}

TEST(normalisation, abreviations) {
    const Cas cas[] = {
        {"M. et Mme Durand", "monsieur et madame Durand"},
        {"M. Dupont arrive.", "monsieur Dupont arrive."},
        {"Mme et M. Durand", "madame et monsieur Durand"},
        {"Dr Martin", "docteur Martin"},
        {"Me Dupont", "maître Dupont"},
        {"n° 5", "numéro cinq"},
        {"n°5", "numéro cinq"},
        {"p. 12", "page douze"},
        {"cf. plus haut", "confer plus haut"},
        {"etc.", "et cetera."},
        {"des fruits, etc. Puis", "des fruits, et cetera. Puis"},
        {"des fruits, etc., puis", "des fruits, et cetera, puis"},
        {"Il est venu. Il est parti.", "Il est venu. Il est parti."},
    };
    verifier(cas);
    // The sentence goes on after "M." before a word in lower case, as the sentences are cut.
    EXPECT_EQ(voxcat::finDePhrase("M. et Mme Durand", 1), 0u);
    EXPECT_EQ(voxcat::finDePhrase("Il vient. et", 8), 9u);
}

// Ordinary French: news, laws, history, recipes, timetables, science.
TEST(normalisation, textes_courants) {
    const Cas cas[] = {
        {"l'art. L. 121-1 du Code", "l'article L cent vingt et un tiret un du Code"},
        {"la loi n° 78-17", "la loi numéro soixante-dix-huit tiret dix-sept"},
        {"l'article R. 123-4-1", "l'article R cent vingt-trois tiret quatre tiret un"},
        {"le 3-1 final", "le trois à un final"},
        {"en 44 av. J.-C. ; puis", "en quarante-quatre avant Jésus-Christ ; puis"},
        {"en 44 av. J.-C. Puis", "en quarante-quatre avant Jésus-Christ. Puis"},
        {"au XVIIe s., puis", "au dix-septième siècle, puis"},
        {"au 2e s. Puis", "au deuxième siècle. Puis"},
        {"Ajoutez 1/2 L de lait", "Ajoutez un demi-litre de lait"},
        {"3/4 h", "trois quarts d'heure"},
        {"1 c. à s. de sucre", "une cuillère à soupe de sucre"},
        {"2 c. à c. de sel", "deux cuillères à café de sel"},
        {"ajoutez 2 c. à s.", "ajoutez deux cuillères à soupe."},
        {"1 pincée", "une pincée"},
        {"(th. 6)", "(thermostat six)"},
        {"8h30-12h / 14h-18h", "huit heures trente à douze heures et quatorze heures à dix-huit heures"},
        {"6 / 2", "six divisé par deux"},
        {"à 10H30", "à dix heures trente"},
        {"1 h 30 min", "une heure trente minutes"},
        {"2h01min", "deux heures une minute"},
        {"3 × 10^8 m/s", "trois fois dix puissance huit mètres par seconde"},
        {"10^-3", "dix puissance moins trois"},
        {"10⁻³ m", "dix puissance moins trois mètres"},
        {"10³", "dix puissance trois"},
        {"1,2 g/cm³", "un virgule deux grammes par centimètre cube"},
        {"850 €/mois", "huit cent cinquante euros par mois"},
        {"5 L/100 km", "cinq litres pour cent kilomètres"},
        {"90 km/h", "quatre-vingt-dix kilomètres heure"},
        {"x2 et ×3", "fois deux et fois trois"},
        {"4x4, x86, x86-64", "4x4, x86, x86-soixante-quatre"},
        {"2^9-1", "deux puissance neuf moins un"},
        {"1m80", "un mètre quatre-vingts"},
        {"12 M€", "douze millions d'euros"},
        {"1,5 Md€", "un virgule cinq milliard d'euros"},
        {"300 k€", "trois cent mille euros"},
        {"2,5 k€", "deux mille cinq cents euros"},
        {"le 4 janv. 2027", "le quatre janvier deux mille vingt-sept"},
        {"le 10 sept.", "le dix septembre."},
        {"Ils étaient sept.", "Ils étaient sept."},
        {"le 1 mai", "le premier mai"},
        {"le 31 févr.", "le trente et un févr."},
        {"15/20, 21/20, 24/7", "quinze sur vingt, 21/20, 24/7"},
        {"7j/7, 24h/24", "sept jours sur sept, vingt-quatre heures sur vingt-quatre"},
        {"en 2de, 2 pts", "en seconde, deux points"},
        {"J-3, J+1, le jour J", "J moins trois, J plus un, le jour J"},
    };
    verifier(cas);
}

// Abbreviations of everyday writing, text messages, tags and emoticons.
TEST(normalisation, ecritures_courantes) {
    const Cas cas[] = {
        {"Tél. : 06", "téléphone : zéro six"},
        {"mon tél", "mon téléphone"},
        {"mon tél. Il", "mon téléphone. Il"},
        {"c.-à-d. le", "c'est-à-dire le"},
        {"p. ex. des pommes", "par exemple des pommes"},
        {"ibid., p. 45", "ibidem, page quarante-cinq"},
        {"France vs Allemagne", "France versus Allemagne"},
        {"min. 5 °C, max. 18 °C", "minimum cinq degrés Celsius, maximum dix-huit degrés Celsius"},
        {"St-Étienne, Ste-Foy", "saint-Étienne, sainte-Foy"},
        {"12 av. Foch, pl. de la Gare", "douze avenue Foch, place de la Gare"},
        {"t. III", "tome trois"},
        {"P.-S. : N.B. :", "post-scriptum : nota bene :"},
        {"Slt, Rdv à 8h, bcp de monde, dsl", "salut, rendez-vous à huit heures, beaucoup de monde, désolé"},
        {"le DSL, RDV, 100 CAD", "le DSL, RDV, cent CAD"},
        {"Merci :) ;) :-( <3", "Merci sourire clin d'œil triste cœur"},
        {"a:)b, (:), « :/ »", "a:)b, (:), « :/ »"},
        {"#Paris2024 et #JeSuisCharlie", "hashtag Paris deux mille vingt-quatre et hashtag Je Suis Charlie"},
        {"merci @franceinfo !", "merci arobase franceinfo !"},
        {"le #1 des ventes", "le numéro un des ventes"},
        {"C# et a#b, # Titre", "C# et a#b, # Titre"},
    };
    verifier(cas);
    // A full stop inside an abbreviation or a dotted acronym ends no sentence; one that closes it may.
    const struct {
        const char* texte;
        std::size_t point;
        std::size_t fin;
    } phrases[] = {
        {"en 44 av. J.-C. ; puis", 8, 0},
        {"en 44 av. J.-C. ; puis", 14, 0},
        {"en 44 av. J.-C. Puis", 14, 15},
        {"c.-à-d. le", 7, 0},
        {"son t\xC3\xA9l. est", 8, 0},
        {"son t\xC3\xA9l. Il", 8, 9},
        {"la S.N.C.F. de Lyon", 10, 0},
        {"la S.N.C.F. Elle", 10, 11},
        {"Il est venu. Il", 11, 12},
    };
    for (const auto& p : phrases) EXPECT_EQ(voxcat::finDePhrase(p.texte, p.point), p.fin) << p.texte << " @" << p.point;
}

TEST(normalisation, balisage_egare) {
    const Cas cas[] = {
        {"*mot*", "mot"},
        {"**mot gras**", "mot gras"},
        {"***très***", "très"},
        {"_mot_", "mot"},
        {"un *mot*, puis", "un mot, puis"},
        {"snake_case", "snake_case"},
        {"a * b", "a * b"},
        {"Tom &amp; Jerry", "Tom et Jerry"},
        {"caf&eacute;", "café"},
        {"&#233;t&#xE9;", "été"},
        {"&lt;3", "cœur"},
        {"&bogus; &#xD800; &#x110000;", "&bogus; &#xD800; &#x110000;"},
        {"&amp;amp;", "&amp;"},
    };
    verifier(cas);
}

TEST(normalisation, ce_qu_elle_ne_connait_pas_reste_tel_quel) {
    const std::string textes[] = {
        "Bonjour à tous, il fait beau.",
        "« Bonjour » — dit-il (voir plus bas) [Note] “Merci”…",
        "A380, 3D, mp3, H2O, 4x4, 3:2",
        "Version 1.2.3 et 1,2,3",
        std::string("octets \xFF\xFE invalides \xC3 et \x01 contr\xC3\xB4le\n", 37),
        "\n\n  \t",
        "",
    };
    for (const std::string& t : textes) EXPECT_EQ(voxcat::normaliser(t), t) << t;
    // A NUL is no address's character: "ftp://" and a NUL stays as it is.
    const std::string nul("ftp://\0\0??", 10);
    EXPECT_EQ(voxcat::normaliser(nul), nul);
}

// Hostile input: a million digits, thousands of groups, runs that look
// like the start of a rule. What comes out stays in proportion to what went in.
TEST(normalisation, entrees_hostiles_bornees) {
    const std::string million(1000000, '7');
    const std::string lu = voxcat::normaliser(million);
    EXPECT_EQ(lu.size(), 1000000u * 5 - 1);  // "sept" and a space each
    EXPECT_EQ(lu.rfind("sept sept ", 0), 0u);

    std::string milliers = "1";
    for (int k = 0; k < 2000; ++k) milliers += " 000";
    const std::string grand = voxcat::normaliser(milliers);
    EXPECT_EQ(grand.rfind("un zéro zéro ", 0), 0u);  // too long for words: digit by digit
    EXPECT_LT(grand.size(), milliers.size() * 8);

    const std::string motifs[] = {"&", "1/", "-5", "06 ", "1h1", "*a ", "a@b.", "XIXe ", "M. ", "I", "1.2", "\xC2\xA0" "1",
                                  "&#", "www.", "+33 ", " #a", " @a", " :)", "10^", "1\xE2\x81\xBB", "1 c. \xC3\xA0 s. ",
                                  "2 k\xE2\x82\xAC/", "1/2 L/", "art. L. 1-", " x1", "av. J.-C. "};
    for (const std::string& m : motifs) {
        std::string t;
        while (t.size() < 200000) t += m;
        const std::string r = voxcat::normaliser(t);
        EXPECT_LT(r.size(), t.size() * 12 + 64) << m;
    }
}

}  // namespace
