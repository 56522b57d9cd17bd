// SPDX-License-Identifier: GPL-3.0-or-later
// French as written to French as said: one small rule per kind of token, their words in the tables below.
#include "normalisation.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "phrases.h"
#include "utf8.h"

namespace voxcat {

namespace {

// ---------------------------------------------------------------- tables

struct Unite {
    const char* ecrite;
    const char* singulier;
    const char* pluriel;
    bool feminin;
};

// Units read only after a number; the longest that fits is taken (m² before m).
const Unite unites[] = {
    {"km/h", "kilomètre heure", "kilomètres heure", false},
    {"m/s", "mètre par seconde", "mètres par seconde", false},
    {"km²", "kilomètre carré", "kilomètres carrés", false},
    {"km2", "kilomètre carré", "kilomètres carrés", false},
    {"m²", "mètre carré", "mètres carrés", false},
    {"m2", "mètre carré", "mètres carrés", false},
    {"cm²", "centimètre carré", "centimètres carrés", false},
    {"m³", "mètre cube", "mètres cubes", false},
    {"m3", "mètre cube", "mètres cubes", false},
    {"cm³", "centimètre cube", "centimètres cubes", false},
    {"km", "kilomètre", "kilomètres", false},
    {"m", "mètre", "mètres", false},
    {"cm", "centimètre", "centimètres", false},
    {"mm", "millimètre", "millimètres", false},
    {"µm", "micromètre", "micromètres", false},
    {"kg", "kilogramme", "kilogrammes", false},
    {"g", "gramme", "grammes", false},
    {"mg", "milligramme", "milligrammes", false},
    {"t", "tonne", "tonnes", true},
    {"L", "litre", "litres", false},
    {"l", "litre", "litres", false},
    {"mL", "millilitre", "millilitres", false},
    {"ml", "millilitre", "millilitres", false},
    {"cL", "centilitre", "centilitres", false},
    {"cl", "centilitre", "centilitres", false},
    {"dL", "décilitre", "décilitres", false},
    {"dl", "décilitre", "décilitres", false},
    {"hL", "hectolitre", "hectolitres", false},
    {"°C", "degré Celsius", "degrés Celsius", false},
    {"° C", "degré Celsius", "degrés Celsius", false},
    {"°F", "degré Fahrenheit", "degrés Fahrenheit", false},
    {"°", "degré", "degrés", false},
    {"%", "pour cent", "pour cent", false},
    {"‰", "pour mille", "pour mille", false},
    {"h", "heure", "heures", true},
    {"min", "minute", "minutes", true},
    {"mn", "minute", "minutes", true},
    {"s", "seconde", "secondes", true},
    {"ms", "milliseconde", "millisecondes", true},
    {"mol", "mole", "moles", true},
    {"j", "jour", "jours", false},
    {"pt", "point", "points", false},
    {"pts", "point", "points", false},
    {"To", "téraoctet", "téraoctets", false},
    {"Go", "gigaoctet", "gigaoctets", false},
    {"Mo", "mégaoctet", "mégaoctets", false},
    {"Ko", "kilooctet", "kilooctets", false},
    {"ko", "kilooctet", "kilooctets", false},
    {"GHz", "gigahertz", "gigahertz", false},
    {"MHz", "mégahertz", "mégahertz", false},
    {"kHz", "kilohertz", "kilohertz", false},
    {"Hz", "hertz", "hertz", false},
    {"kWh", "kilowattheure", "kilowattheures", false},
    {"kW", "kilowatt", "kilowatts", false},
    {"W", "watt", "watts", false},
    {"V", "volt", "volts", false},
    {"ha", "hectare", "hectares", false},
    {"kcal", "kilocalorie", "kilocalories", true},
    {"dB", "décibel", "décibels", false},
};

struct Monnaie {
    const char* ecrite;
    const char* singulier;
    const char* pluriel;
    bool feminin;
    const char* centime;   // nullptr: no cents said
    const char* centimes;
    bool devant;  // also written before the amount
};

const Monnaie monnaies[] = {
    {"€", "euro", "euros", false, "centime", "centimes", true},
    {"EUR", "euro", "euros", false, "centime", "centimes", true},
    {"$", "dollar", "dollars", false, "cent", "cents", true},
    {"USD", "dollar", "dollars", false, "cent", "cents", true},
    {"£", "livre", "livres", true, "penny", "pence", true},
    {"GBP", "livre", "livres", true, "penny", "pence", true},
    {"CHF", "franc suisse", "francs suisses", false, "centime", "centimes", true},
    {"¥", "yen", "yens", false, nullptr, nullptr, true},
    {"JPY", "yen", "yens", false, nullptr, nullptr, true},
    // the names written out: "12,50 euros" is said as "12,50 €"
    {"euros", "euro", "euros", false, "centime", "centimes", false},
    {"euro", "euro", "euros", false, "centime", "centimes", false},
    {"dollars", "dollar", "dollars", false, "cent", "cents", false},
    {"dollar", "dollar", "dollars", false, "cent", "cents", false},
    {"francs", "franc", "francs", false, "centime", "centimes", false},
};

const char* const mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                            "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Names after which a Roman numeral is a monarch's or a pope's number, said
// as a cardinal ("Louis quatorze"), I as "premier" or "première".
const char* const regnesMasculins[] = {
    "louis",    "henri",     "charles",  "françois",  "philippe", "jean",     "napoléon", "pie",
    "benoît",   "grégoire",  "léon",     "paul",      "jean-paul", "clément", "innocent", "urbain",
    "boniface", "alexandre", "édouard",  "guillaume", "frédéric", "pierre",   "nicolas",  "ivan",
    "alphonse", "ferdinand", "richard",  "george",    "georges",  "jacques",  "robert",   "hugues",
    "childéric", "clovis",   "dagobert", "lothaire",  "pépin",    "carloman", "eudes",    "sixte",
    "jules",    "martin",    "célestin", "adrien",    "étienne",  "léopold",  "albert",   "baudouin",
    "rainier",  "amédée",    "humbert",  "othon",     "conrad",   "rodolphe", "ramsès",   "constantin",
    "justinien", "théodose", "michel",   "basile",    "manuel",   "maximilien", "joseph", "christian",
    "gustave",  "olav",      "harald",   "haakon",    "éric",     "oscar",    "sigismond", "casimir",
    "stanislas", "ladislas", "boris",    "siméon",    "carol",    "pedro",    "sanche",   "juan",
    "carlos",   "felipe",    "sébastien", "afonso",   "mohammed", "hassan",   "victor-emmanuel",
};
const char* const regnesFeminins[] = {"élisabeth", "elizabeth", "catherine", "marie",     "anne",
                                      "isabelle",  "jeanne",    "marguerite", "victoria", "christine",
                                      "béatrice",  "juliana",   "wilhelmine"};

// Words after which a Roman numeral is a number said as a cardinal ("chapitre quatre").
const char* const contextesRomains[] = {
    "siècle", "chapitre", "tome",    "acte",   "livre",  "volume", "scène",  "partie",  "titre", "article",
    "annexe", "chant",    "épisode", "saison", "leçon",  "section", "planche", "figure", "tableau", "type",
    "phase",  "niveau",   "vatican", "page",   "pages",  "chapitres", "tomes", "actes", "volumes", "an",
};

// Nouns whose number agrees in the feminine ("une heure", "vingt et une pages").
const char* const nomsFeminins[] = {
    "heure",  "heures",  "minute",  "minutes", "seconde", "secondes", "fois",     "année",   "années",
    "semaine", "semaines", "journée", "journées", "nuit", "nuits",    "page",     "pages",   "personne",
    "personnes", "femme", "femmes",  "fille",   "filles", "voiture",  "voitures", "tonne",   "tonnes",
    "place",  "places",  "pièce",   "pièces",  "chose",   "choses",   "ligne",    "lignes",  "partie",
    "parties", "question", "questions", "idée", "idées",  "édition",  "éditions", "étoile",  "étoiles",
    "classe", "classes", "chambre", "chambres", "rue",    "rues",     "maison",   "maisons", "ville",
    "villes", "lettre",  "lettres", "photo",   "photos",  "fleur",    "fleurs",   "table",   "tables",
    "cuillère", "cuillères", "cuillerée", "cuillerées", "tasse", "tasses", "pincée", "pincées", "gousse",
    "gousses", "tranche", "tranches", "boîte", "boîtes", "bouteille", "bouteilles", "portion", "portions",
    "part",   "parts",   "victoire", "victoires", "défaite", "défaites", "étape", "étapes", "équipe", "équipes",
    "chaîne", "chaînes", "porte",   "portes",  "salle",   "salles",   "session",  "sessions", "séance", "séances",
};

// Months as they are shortened after a day's number ("4 janv.", "10 sept.").
struct MoisAbrege {
    const char* ecrit;  // without its full stop
    unsigned mois;
};
const MoisAbrege moisAbreges[] = {{"janv", 1}, {"févr", 2}, {"fév", 2}, {"avr", 4},  {"juil", 7},
                                  {"sept", 9}, {"oct", 10}, {"nov", 11}, {"déc", 12}, {"dec", 12}};

// Words of text messages said in full; whole words, as written or with a capital first (DSL, CAD are other words).
struct Mot {
    const char* ecrit;
    const char* dit;
};
const Mot motsAbreges[] = {
    {"slt", "salut"},         {"bjr", "bonjour"},          {"bsr", "bonsoir"},       {"bcp", "beaucoup"},
    {"dsl", "désolé"},        {"tkt", "t'inquiète"},       {"jsp", "je sais pas"},   {"rdv", "rendez-vous"},
    {"pcq", "parce que"},     {"qqn", "quelqu'un"},        {"qqch", "quelque chose"}, {"tjrs", "toujours"},
    {"tjs", "toujours"},      {"mtn", "maintenant"},       {"auj", "aujourd'hui"},   {"ajd", "aujourd'hui"},
    {"jtm", "je t'aime"},     {"vrmt", "vraiment"},        {"qd", "quand"},          {"msg", "message"},
};

// Emoticons, said where they stand alone.
const Mot emoticones[] = {
    {":-)", "sourire"},   {":)", "sourire"},     {"=)", "sourire"},      {"^^", "sourire"},    {"^_^", "sourire"},
    {";-)", "clin d'œil"}, {";)", "clin d'œil"}, {":-(", "triste"},      {":(", "triste"},     {":'(", "larmes"},
    {":-D", "rire"},      {":D", "rire"},        {"xD", "rire"},         {"XD", "rire"},       {":-P", "langue tirée"},
    {":P", "langue tirée"}, {":-p", "langue tirée"}, {":p", "langue tirée"}, {":-o", "étonné"}, {":o", "étonné"},
    {":-O", "étonné"},    {":O", "étonné"},      {":-/", "perplexe"},    {"<3", "cœur"},  // ":/" ends paths
};

// Words after which a number with a hyphen is one name, not a range: "loi n° 78-17", "article L. 121-1".
const char* const avantIdentifiant[] = {"numéro", "numéros", "article", "articles", "tiret"};

// Words after "un million" that are not what it counts.
const char* const motsOutils[] = {"de", "d", "des", "du", "et", "ou", "à", "au", "aux", "en", "pour", "par", "sur",
                                  "dans", "avec", "sans", "qui", "que", "ce", "est", "sont", "a", "ont", "environ",
                                  "plus", "moins", "y", "ne", "se", "il", "elle", "on", "nous", "vous", "ils"};

// Symbols said as words where they stand alone between blanks, or between two numbers.
struct Signe {
    const char* ecrit;
    const char* dit;
    bool seul;  // said wherever it stands alone; else only between numbers
};
const Signe signes[] = {
    {"=", "égale", true},
    {"×", "fois", true},
    {"÷", "divisé par", true},
    {"±", "plus ou moins", true},
    {"≤", "inférieur ou égal à", true},
    {"≥", "supérieur ou égal à", true},
    {"≠", "différent de", true},
    {"≈", "environ égal à", true},
    {"&", "et", true},
    {"+", "plus", false},
    {"-", "moins", false},
    {"−", "moins", false},
    {"–", "à", false},
    {"<", "inférieur à", false},
    {">", "supérieur à", false},
    {"*", "fois", false},
    {"x", "fois", false},
    {"/", "divisé par", false},
};

struct Entite {
    const char* nom;
    const char* texte;
};
const Entite entites[] = {
    {"amp", "&"},       {"lt", "<"},         {"gt", ">"},        {"quot", "\""},     {"apos", "'"},
    {"nbsp", "\xC2\xA0"},      {"eacute", "é"},     {"Eacute", "É"},    {"egrave", "è"},    {"Egrave", "È"},
    {"ecirc", "ê"},     {"Ecirc", "Ê"},      {"euml", "ë"},      {"agrave", "à"},    {"Agrave", "À"},
    {"acirc", "â"},     {"Acirc", "Â"},      {"ccedil", "ç"},    {"Ccedil", "Ç"},    {"icirc", "î"},
    {"Icirc", "Î"},     {"iuml", "ï"},       {"ocirc", "ô"},     {"Ocirc", "Ô"},     {"ugrave", "ù"},
    {"ucirc", "û"},     {"uuml", "ü"},       {"oelig", "œ"},     {"OElig", "Œ"},     {"aelig", "æ"},
    {"laquo", "«"},     {"raquo", "»"},      {"hellip", "…"},    {"ndash", "–"},     {"mdash", "—"},
    {"rsquo", "’"},     {"lsquo", "‘"},      {"ldquo", "“"},     {"rdquo", "”"},     {"euro", "€"},
    {"deg", "°"},       {"times", "×"},      {"divide", "÷"},    {"plusmn", "±"},    {"copy", "©"},
    {"reg", "®"},       {"trade", "™"},      {"sect", "§"},      {"middot", "·"},    {"pound", "£"},
};

// ---------------------------------------------------------------- characters

bool chiffre(char c) { return c >= '0' && c <= '9'; }
bool lettreAscii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A letter or digit of any script, or a sign that belongs to a word (², µ, º).
bool pointDeMot(unsigned long p) {
    if (p < 0x80) return chiffre(static_cast<char>(p)) || lettreAscii(static_cast<char>(p));
    if (p < 0xC0) return p == 0xAA || p == 0xB2 || p == 0xB3 || p == 0xB5 || p == 0xB9 || p == 0xBA;
    if (p == 0xD7 || p == 0xF7) return false;  // × ÷
    if (p < 0x2000) return true;
    if (p < 0x2070) return false;  // general punctuation
    if (p < 0x20A0) return true;   // superscripts
    if (p < 0x2C00) return false;  // currencies, letterlike signs, arrows, mathematics
    if (p >= 0x3000 && p < 0x3040) return false;
    return true;
}

// The word character that starts texte[i], or false there (and past the end).
bool motA(std::string_view t, std::size_t i) {
    if (i >= t.size()) return false;
    unsigned long p = 0;
    return caractereUtf8(t, i, p) && pointDeMot(p);
}

// The start of the character that ends just before texte[i].
std::size_t debutPrecedent(std::string_view t, std::size_t i) {
    std::size_t d = i - 1;
    for (int k = 0; k < 3 && d > 0 && (static_cast<unsigned char>(t[d]) & 0xC0) == 0x80; ++k) --d;
    return d;
}

bool motAvant(std::string_view t, std::size_t i) { return i > 0 && motA(t, debutPrecedent(t, i)); }

// The length of the blank within a line at texte[i]: space, tab, no-break, narrow or thin space.
std::size_t blanc(std::string_view t, std::size_t i) {
    if (i >= t.size()) return 0;
    if (t[i] == ' ' || t[i] == '\t') return 1;
    if (t.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (t.compare(i, 3, "\xE2\x80\xAF") == 0 || t.compare(i, 3, "\xE2\x80\x89") == 0) return 3;
    return 0;
}

bool blancOuFin(std::string_view t, std::size_t i) {
    return i >= t.size() || t[i] == '\n' || t[i] == '\r' || blanc(t, i);
}

bool blancAvant(std::string_view t, std::size_t i) {
    if (i == 0) return true;
    const char c = t[i - 1];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return true;
    return (i >= 2 && t.compare(i - 2, 2, "\xC2\xA0") == 0) ||
           (i >= 3 && (t.compare(i - 3, 3, "\xE2\x80\xAF") == 0 || t.compare(i - 3, 3, "\xE2\x80\x89") == 0));
}

// What may follow a number or a unit: not a letter nor a digit, nor an elision's apostrophe (2 s'est).
bool finDeMot(std::string_view t, std::size_t i) {
    if (i >= t.size()) return true;
    if (t[i] == '\'' || t.compare(i, 3, "\xE2\x80\x99") == 0) return false;
    return !motA(t, i);
}

// c is one of the characters of s (never the NUL that ends s).
bool parmi(const char* s, char c) { return c != '\0' && std::strchr(s, c) != nullptr; }

bool commencePar(std::string_view t, std::size_t i, std::string_view s) { return t.compare(i, s.size(), s) == 0; }

std::size_t finDesChiffres(std::string_view t, std::size_t i) {
    while (i < t.size() && chiffre(t[i])) ++i;
    return i;
}

// A number of up to 18 digits; bigger ones are read digit by digit.
unsigned long long valeur(std::string_view chiffres) {
    unsigned long long v = 0;
    for (char c : chiffres) v = v * 10 + static_cast<unsigned>(c - '0');
    return v;
}

// ASCII and Latin-1 capitals in lower case, as the tables are written.
std::string minuscules(std::string_view s) {
    std::string m(s);
    for (std::size_t k = 0; k < m.size(); ++k) {
        if (m[k] >= 'A' && m[k] <= 'Z') m[k] = static_cast<char>(m[k] - 'A' + 'a');
        else if (static_cast<unsigned char>(m[k]) == 0xC3 && k + 1 < m.size()) {
            const unsigned char d = static_cast<unsigned char>(m[k + 1]);
            if (d >= 0x80 && d <= 0x9E && d != 0x97) m[k + 1] = static_cast<char>(d + 0x20);
            ++k;
        }
    }
    return m;
}

template <std::size_t N>
bool dans(const char* const (&table)[N], std::string_view mot) {
    for (const char* e : table)
        if (mot == e) return true;
    return false;
}

// ---------------------------------------------------------------- numbers in words

const char* const petits[] = {"zéro", "un",   "deux",  "trois",    "quatre",   "cinq",    "six",   "sept",    "huit",
                              "neuf", "dix",  "onze",  "douze",    "treize",   "quatorze", "quinze", "seize"};
const char* const dizaines[] = {"", "", "vingt", "trente", "quarante", "cinquante", "soixante"};

std::string moinsDeCent(unsigned n, bool feminin) {
    if (n == 1) return feminin ? "une" : "un";
    if (n < 17) return petits[n];
    if (n < 20) return std::string("dix-") + petits[n - 10];
    const unsigned d = n / 10, u = n % 10;
    if (d == 7 || d == 9) {
        const std::string base = d == 7 ? "soixante" : "quatre-vingt";
        if (d == 7 && u == 1) return "soixante et onze";
        return base + "-" + moinsDeCent(10 + u, feminin);
    }
    if (d == 8) return u == 0 ? "quatre-vingts" : "quatre-vingt-" + moinsDeCent(u, feminin);
    if (u == 0) return dizaines[d];
    if (u == 1) return std::string(dizaines[d]) + " et " + (feminin ? "une" : "un");
    return std::string(dizaines[d]) + "-" + petits[u];
}

// accord: "cents" and "quatre-vingts" keep their s (not before "mille").
std::string moinsDeMille(unsigned n, bool feminin, bool accord) {
    std::string s;
    const unsigned c = n / 100, r = n % 100;
    if (c) {
        if (c > 1) s = std::string(petits[c]) + " ";
        s += "cent";
        if (c > 1 && r == 0 && accord) s += "s";
    }
    if (r) {
        if (!s.empty()) s += ' ';
        std::string m = moinsDeCent(r, feminin);
        if (!accord && m == "quatre-vingts") m = "quatre-vingt";
        s += m;
    }
    return s;
}

std::string cardinal(unsigned long long n, bool feminin = false) {
    if (n == 0) return "zéro";
    struct Rang {
        unsigned long long taille;
        const char* nom;
    };
    static const Rang rangs[] = {{1000000000000000ULL, "billiard"},
                                 {1000000000000ULL, "billion"},
                                 {1000000000ULL, "milliard"},
                                 {1000000ULL, "million"}};
    std::string s;
    auto ajouter = [&](const std::string& mots) {
        if (!s.empty()) s += ' ';
        s += mots;
    };
    for (const Rang& r : rangs) {
        const unsigned g = static_cast<unsigned>(n / r.taille);
        n %= r.taille;
        if (g) ajouter(moinsDeMille(g, false, true) + " " + r.nom + (g > 1 ? "s" : ""));
    }
    const unsigned milliers = static_cast<unsigned>(n / 1000);
    n %= 1000;
    if (milliers == 1) ajouter("mille");
    else if (milliers) ajouter(moinsDeMille(milliers, false, false) + " mille");
    if (n) ajouter(moinsDeMille(static_cast<unsigned>(n), feminin, true));
    return s;
}

std::string ordinal(unsigned long long n, bool feminin = false) {
    if (n == 1) return feminin ? "première" : "premier";
    std::string s = cardinal(n);
    std::size_t debut = s.find_last_of(" -");
    debut = debut == std::string::npos ? 0 : debut + 1;
    std::string dernier = s.substr(debut);
    s.erase(debut);
    if (dernier != "trois" && dernier.back() == 's') dernier.pop_back();  // vingts, cents, millions
    if (dernier == "un") dernier = "unième";
    else if (dernier == "cinq") dernier = "cinquième";
    else if (dernier == "neuf") dernier = "neuvième";
    else if (dernier.back() == 'e') dernier.back() = 'i', dernier += "ème";
    else dernier += "ième";
    return s + dernier;
}

// Digits as a reader says them: each leading zero as "zéro", then the rest
// as one number while it has at most 18 digits, digit by digit beyond.
std::string direChiffres(std::string_view c, bool feminin = false) {
    std::string s;
    std::size_t k = 0;
    while (k + 1 < c.size() && c[k] == '0') {
        s += "zéro ";
        ++k;
    }
    const std::string_view reste = c.substr(k);
    if (reste.size() <= 18) return s + cardinal(valeur(reste), feminin);
    for (std::size_t j = 0; j < reste.size(); ++j) {
        if (j) s += ' ';
        s += petits[reste[j] - '0'];
    }
    return s;
}

// The digits after the decimal comma: as one number up to three, else digit by digit.
std::string direDecimales(std::string_view d) {
    if (d.size() <= 3) return direChiffres(d);
    std::string s;
    for (std::size_t j = 0; j < d.size(); ++j) {
        if (j) s += ' ';
        s += petits[d[j] - '0'];
    }
    return s;
}

bool grandNom(const std::string& mots) {
    for (const char* nom : {"million", "millions", "milliard", "milliards", "billion", "billions", "billiard", "billiards"}) {
        const std::size_t l = std::strlen(nom);
        if (mots.size() >= l && mots.compare(mots.size() - l, l, nom) == 0) return true;
    }
    return false;
}

// "un million d'euros", "deux millions de kilomètres".
std::string deOuD(const char* nom) {
    const char c = nom[0];
    const bool voyelle = parmi("aeiouyh", c) || static_cast<unsigned char>(c) == 0xC3;
    return voyelle ? std::string("d'") + nom : std::string("de ") + nom;
}

// ---------------------------------------------------------------- readings

struct Lu {
    std::size_t fin = 0;  // 0: no reading here
    std::string dit;
    bool nombre = true;  // a number ends there: a range may follow
    bool heure = false;  // a time: "8h-12h / 14h-18h" is two stretches
    bool puissance = false;  // 2^9-1: a subtraction, not a range
};

struct Nombre {
    std::string entier;
    std::string_view decimales;
    std::size_t fin = 0;
};

// A number as French writes it: groups of three after a blank or a full
// stop (1 000 000, 1.000), then a decimal comma or point. False for a
// version or a list (1.2.3, 1,2,3), which is not read.
bool lireNombre(std::string_view t, std::size_t i, Nombre& n) {
    std::size_t j = finDesChiffres(t, i);
    n.entier.assign(t.substr(i, j - i));
    if (j - i <= 3) {
        std::size_t k = j;
        for (;;) {
            const std::size_t b = blanc(t, k);
            if (!b || finDesChiffres(t, k + b) != k + b + 3) break;
            n.entier.append(t.substr(k + b, 3));
            k += b + 3;
        }
        if (k == j) {
            while (k < t.size() && t[k] == '.' && finDesChiffres(t, k + 1) == k + 4) {
                n.entier.append(t.substr(k + 1, 3));
                k += 4;
            }
        }
        j = k;
    }
    if (j + 1 < t.size() && (t[j] == ',' || t[j] == '.') && chiffre(t[j + 1])) {
        const char separateur = t[j];
        const std::size_t k = finDesChiffres(t, j + 1);
        if (k + 1 < t.size() && (t[k] == ',' || t[k] == '.') && chiffre(t[k + 1]) && t[k] == separateur) return false;
        n.decimales = t.substr(j + 1, k - j - 1);
        j = k;
    }
    n.fin = j;
    return true;
}

std::string direNombre(const Nombre& n, bool feminin = false) {
    std::string s = direChiffres(n.entier, feminin && n.decimales.empty());
    if (!n.decimales.empty()) s += " virgule " + direDecimales(n.decimales);
    return s;
}

bool unOuZero(const Nombre& n) {
    return n.decimales.empty() && n.entier.find_first_not_of('0') >= n.entier.size() - 1 &&
           (n.entier.back() == '0' || n.entier.back() == '1');
}

// The unit or currency written at texte[i] (after at most one blank), the longest that fits.
template <class T, std::size_t N>
const T* symboleA(const T (&table)[N], std::string_view t, std::size_t i, std::size_t& fin) {
    const T* meilleur = nullptr;
    std::size_t longueur = 0;
    for (const T& e : table) {
        const std::size_t l = std::strlen(e.ecrite);
        if (l > longueur && commencePar(t, i, e.ecrite) && finDeMot(t, i + l)) {
            meilleur = &e;
            longueur = l;
        }
    }
    fin = i + longueur;
    return meilleur;
}

std::string direMontant(const Nombre& n, const Monnaie& m) {
    if (n.decimales.size() > 2 || !m.centime) return direNombre(n) + " " + (unOuZero(n) ? m.singulier : m.pluriel);
    unsigned centimes = n.decimales.empty() ? 0 : static_cast<unsigned>(valeur(n.decimales));
    if (n.decimales.size() == 1) centimes *= 10;
    const bool zero = n.entier.find_first_not_of('0') == std::string::npos;
    if (zero && centimes) return cardinal(centimes) + " " + (centimes == 1 ? m.centime : m.centimes);
    std::string s = direChiffres(n.entier, m.feminin);
    if (unOuZero(n)) s += std::string(" ") + m.singulier;
    else if (grandNom(s)) s += " " + deOuD(m.pluriel);
    else s += std::string(" ") + m.pluriel;
    if (centimes) s += " " + cardinal(centimes);
    return s;
}

std::string direMesure(const Nombre& n, const Unite& u) {
    // "1,80 m": un mètre quatre-vingts, as it is said.
    if (std::strcmp(u.ecrite, "m") == 0 && n.decimales.size() == 2 && n.entier.size() <= 2 && n.decimales[0] != '0') {
        Nombre e = n;
        e.decimales = {};
        return direChiffres(n.entier) + " " + (unOuZero(e) ? "mètre " : "mètres ") + cardinal(valeur(n.decimales));
    }
    std::string s = direNombre(n, u.feminin);
    if (unOuZero(n)) return s + " " + u.singulier;
    if (n.decimales.empty() && grandNom(s)) return s + " " + deOuD(u.pluriel);
    return s + " " + u.pluriel;
}

// The word that follows texte[i] after one blank, in lower case (at most 24 bytes).
std::string motSuivant(std::string_view t, std::size_t i) {
    const std::size_t b = blanc(t, i);
    if (!b) return {};
    std::size_t j = i + b;
    const std::size_t debut = j;
    while (j < t.size() && j - debut <= 24 && motA(t, j)) {
        unsigned long p = 0;
        j += caractereUtf8(t, j, p);
    }
    if (j - debut > 24) return {};
    return minuscules(t.substr(debut, j - debut));
}

// The full stop at texte[k] also ends the sentence: the end, a line's end or a capital follows it.
bool pointFinal(std::string_view t, std::size_t k) {
    std::size_t j = k + 1;
    while (std::size_t b = blanc(t, j)) j += b;
    if (j >= t.size() || t[j] == '\n' || t[j] == '\r') return true;
    if (j == k + 1) return false;
    const unsigned char c = static_cast<unsigned char>(t[j]);
    return (c >= 'A' && c <= 'Z') ||
           (c == 0xC3 && j + 1 < t.size() && static_cast<unsigned char>(t[j + 1]) >= 0x80 &&
            static_cast<unsigned char>(t[j + 1]) <= 0x9E);
}

// The noun after texte[i] is feminine, written out or shortened ("1 c. à s.": une cuillère).
bool femininApres(std::string_view t, std::size_t i) {
    if (dans(nomsFeminins, motSuivant(t, i))) return true;
    const std::size_t b = blanc(t, i);
    if (!b) return false;
    const Abreviation a = abreviation(t, i + b);
    return a.longueur && dans(nomsFeminins, std::string_view(a.dite).substr(0, a.dite.find(' ')));
}

// Phone numbers in pairs: 06 12 34 56 78, 06.12.34.56.78, 0612345678, +33 6 12 34 56 78.
std::string direPaire(std::string_view p) {
    if (p.size() == 2 && p[0] == '0') return std::string("zéro ") + petits[p[1] - '0'];
    return cardinal(valeur(p));
}

// Four pairs of digits from k, apart as the first is from what stands before
// it (a point, a hyphen or blanks), said onto dit: the end past them, or npos.
std::size_t quatrePaires(std::string_view t, std::size_t k, std::string& dit) {
    const char sep = k < t.size() ? t[k] : 0;
    for (int p = 0; p < 4; ++p) {
        const std::size_t l = sep == '.' || sep == '-' ? (k < t.size() && t[k] == sep ? 1 : 0) : blanc(t, k);
        if (!l || finDesChiffres(t, k + l) != k + l + 2) return std::string_view::npos;
        dit += " " + direPaire(t.substr(k + l, 2));
        k += l + 2;
    }
    return k;
}

Lu lireTelephone(std::string_view t, std::size_t i) {
    Lu r;
    std::size_t j = i;
    std::string dit;
    if (t[j] == '+') {
        const std::size_t k = finDesChiffres(t, j + 1);
        // +33 then the number, or +33612345678 all in one
        if (k - j - 1 != 2 && k - j - 1 != 11) return r;
        dit = "plus " + cardinal(valeur(t.substr(j + 1, 2)));
        j = k - j - 1 == 2 ? k : j + 3;
        const std::size_t b = blanc(t, j);
        if (b) j += b;
        if (commencePar(t, j, "(0)")) {
            j += 3;
            j += blanc(t, j);
        }
        // nine digits: one, then four pairs
        if (j >= t.size() || !chiffre(t[j]) || t[j] == '0') return r;
        const std::size_t seul = finDesChiffres(t, j);
        if (seul - j == 9) {
            dit += std::string(" ") + petits[t[j] - '0'];
            for (int p = 0; p < 4; ++p) dit += " " + direPaire(t.substr(j + 1 + 2 * p, 2));
            r.fin = seul;
        } else if (seul - j == 1) {
            dit += std::string(" ") + petits[t[j] - '0'];
            const std::size_t fin = quatrePaires(t, seul, dit);
            if (fin == std::string_view::npos) return r;
            r.fin = fin;
        } else {
            return r;
        }
    } else {
        if (t[j] != '0') return r;
        const std::size_t k0 = finDesChiffres(t, j);
        if (k0 - j == 10) {
            for (int p = 0; p < 5; ++p) dit += (p ? " " : "") + direPaire(t.substr(j + 2 * p, 2));
            r.fin = k0;
        } else if (k0 - j == 2) {
            dit = direPaire(t.substr(j, 2));
            const std::size_t fin = quatrePaires(t, k0, dit);
            if (fin == std::string_view::npos) return r;
            r.fin = fin;
        } else {
            return r;
        }
    }
    if (!finDeMot(t, r.fin) || (r.fin < t.size() && chiffre(t[r.fin]))) return Lu{};
    r.dit = dit;
    r.nombre = false;
    return r;
}

bool dateValide(unsigned j, unsigned m, unsigned a) {
    static const unsigned jours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    (void)a;
    return m >= 1 && m <= 12 && j >= 1 && j <= jours[m - 1];
}

std::string direDate(unsigned j, unsigned m, long a) {
    std::string s = (j == 1 ? std::string("premier") : cardinal(j)) + " " + mois[m - 1];
    if (a >= 0) s += " " + cardinal(static_cast<unsigned long long>(a));
    return s;
}

// 03/01/2027, 3/1/27, 03.01.2027, 2027-01-03, 03/01; 99/99/9999 is left as written.
Lu lireDate(std::string_view t, std::size_t i) {
    Lu r;
    r.nombre = false;
    std::size_t parts[3][2];
    int n = 0;
    std::size_t j = i;
    char sep = 0;
    while (n < 3) {
        const std::size_t k = finDesChiffres(t, j);
        if (k == j || k - j > 4) return Lu{};
        parts[n][0] = j;
        parts[n][1] = k;
        ++n;
        if (n < 3 && k + 1 < t.size() && (t[k] == '/' || t[k] == '.' || t[k] == '-') && chiffre(t[k + 1]) &&
            (sep == 0 || t[k] == sep)) {
            sep = t[k];
            j = k + 1;
        } else {
            j = k;
            break;
        }
    }
    if (n < 2 || !finDeMot(t, j)) return Lu{};
    if (j < t.size() && (t[j] == sep || t[j] == ',' || t[j] == '.') && j + 1 < t.size() && chiffre(t[j + 1]))
        return Lu{};
    auto longueur = [&](int p) { return parts[p][1] - parts[p][0]; };
    auto nombre = [&](int p) { return static_cast<unsigned>(valeur(t.substr(parts[p][0], longueur(p)))); };
    if (n == 3) {
        unsigned jour, m;
        long a;
        if (sep == '-' && longueur(0) == 4 && longueur(1) == 2 && longueur(2) == 2) {
            a = nombre(0), m = nombre(1), jour = nombre(2);
        } else if (longueur(0) <= 2 && longueur(1) <= 2 && (longueur(2) == 4 || (longueur(2) == 2 && sep == '/'))) {
            jour = nombre(0), m = nombre(1), a = nombre(2);
            if (longueur(2) == 2) a += a < 50 ? 2000 : 1900;
        } else {
            return Lu{};
        }
        r.fin = j;
        if (!dateValide(jour, m, static_cast<unsigned>(a))) {
            if (sep != '/') return Lu{};
            r.dit.assign(t.substr(i, j - i));  // not a date: as written
            return r;
        }
        r.dit = direDate(jour, m, a);
        return r;
    }
    if (sep == '/' && longueur(0) == 2 && longueur(1) == 2 && dateValide(nombre(0), nombre(1), 0)) {
        r.fin = j;
        r.dit = direDate(nombre(0), nombre(1), -1);
        return r;
    }
    return Lu{};
}

// 1/2, 3/4, 2/3, 5/8: the small fractions a reader says as fractions.
Lu lireFraction(std::string_view t, std::size_t i) {
    const std::size_t a = finDesChiffres(t, i);
    if (a - i > 3 || a >= t.size() || t[a] != '/' || t[i] == '0') return Lu{};
    const std::size_t b = finDesChiffres(t, a + 1);
    if (b == a + 1 || b - a - 1 > 4 || t[a + 1] == '0' || !finDeMot(t, b) ||
        (b < t.size() && t[b] == '/'))
        return Lu{};
    const unsigned long long num = valeur(t.substr(i, a - i)), den = valeur(t.substr(a + 1, b - a - 1));
    if (!((den >= 2 && den <= 10) || den == 100 || den == 1000) || num >= den) return Lu{};
    Lu r;
    r.fin = b;
    r.nombre = false;
    std::string nom = den == 2 ? "demi" : den == 3 ? "tiers" : den == 4 ? "quart" : ordinal(den);
    if (num > 1 && nom != "tiers") nom += "s";
    r.dit = cardinal(num) + " " + nom;
    // 1/2 L: un demi-litre; 3/4 h: trois quarts d'heure
    std::size_t fin;
    if (const Unite* u = symboleA(unites, t, b + blanc(t, b), fin); u && blanc(t, b) <= 1) {
        r.dit += num == 1 && den == 2 ? std::string("-") + u->singulier : " " + deOuD(u->singulier);
        r.fin = fin;
    }
    return r;
}

// 14h30, 14 h 30, 8h, 15 h, 08:15, 08:15:30.
Lu lireHeure(std::string_view t, std::size_t i) {
    const std::size_t a = finDesChiffres(t, i);
    if (a - i > 2) return Lu{};
    const unsigned h = static_cast<unsigned>(valeur(t.substr(i, a - i)));
    auto heures = [&](unsigned n) { return cardinal(n, true) + (n > 1 ? " heures" : " heure"); };
    Lu r;
    r.heure = true;
    std::size_t k = a + blanc(t, a);
    if (k < t.size() && (t[k] == 'h' || t[k] == 'H')) {
        ++k;
        const std::size_t m = k + blanc(t, k);
        std::size_t fin = finDesChiffres(t, m);
        // 1 h 30 min, 1h30min: the minutes named
        std::size_t nom = fin + blanc(t, fin);
        nom = commencePar(t, nom, "min") && finDeMot(t, nom + 3)  ? nom + 3
              : commencePar(t, nom, "mn") && finDeMot(t, nom + 2) ? nom + 2
                                                                   : 0;
        const unsigned minutes = fin - m == 2 ? static_cast<unsigned>(valeur(t.substr(m, 2))) : 60;
        if (minutes > 59 || (!finDeMot(t, fin) && !nom)) {
            if (!finDeMot(t, k)) return Lu{};
            r.fin = k;
            r.dit = heures(h);
            return r;
        }
        r.dit = heures(h) + (minutes ? " " + cardinal(minutes, true) : "");
        if (nom) {
            r.dit += minutes > 1 ? " minutes" : " minute";
            fin = nom;
        }
        r.fin = fin;
        return r;
    }
    if (a < t.size() && t[a] == ':' && h <= 24) {
        const std::size_t fin = finDesChiffres(t, a + 1);
        if (fin - a - 1 != 2) return Lu{};
        const unsigned minutes = static_cast<unsigned>(valeur(t.substr(a + 1, 2)));
        if (minutes > 59) return Lu{};
        if (fin < t.size() && t[fin] == ':') {
            const std::size_t fs = finDesChiffres(t, fin + 1);
            const unsigned secondes = fs - fin - 1 == 2 ? static_cast<unsigned>(valeur(t.substr(fin + 1, 2))) : 60;
            if (secondes > 59 || !finDeMot(t, fs)) return Lu{};
            r.fin = fs;
            r.dit = heures(h) + " " + cardinal(minutes, true) + (minutes > 1 ? " minutes " : " minute ") +
                    cardinal(secondes, true) + (secondes > 1 ? " secondes" : " seconde");
            return r;
        }
        if (!finDeMot(t, fin)) return Lu{};
        r.fin = fin;
        r.dit = heures(h) + (minutes ? " " + cardinal(minutes, true) : "");
        return r;
    }
    return Lu{};
}

struct Suffixe {
    const char* ecrite;
    bool feminin;
    bool pluriel;
    int seulement;  // the only number it goes with (1 for er, 2 for nd), 0: any
};
const Suffixe suffixes[] = {
    {"er", false, false, 1},   {"ers", false, true, 1},   {"re", true, false, 1},    {"res", true, true, 1},
    {"ère", true, false, 1},   {"ères", true, true, 1},   {"e", false, false, 0},    {"es", false, true, 0},
    {"ème", false, false, 0},  {"èmes", false, true, 0},  {"eme", false, false, 0},  {"emes", false, true, 0},
    {"nd", false, false, 2},   {"nds", false, true, 2},   {"nde", true, false, 2},   {"ndes", true, true, 2},
    {"de", true, false, 2},    {"des", true, true, 2},
    {"ᵉ", false, false, 0},    {"ᵉʳ", false, false, 1},   {"ʳᵉ", true, false, 1},    {"ᵉˢ", false, true, 0},
};

const Suffixe* suffixeA(std::string_view t, std::size_t i, std::size_t& fin) { return symboleA(suffixes, t, i, fin); }

std::string direOrdinal(unsigned long long n, const Suffixe& s, bool feminin) {
    std::string mot;
    if (s.seulement == 2) mot = s.feminin ? "seconde" : "second";
    else mot = ordinal(n, s.feminin || feminin);
    return s.pluriel ? mot + "s" : mot;
}

// "XXe s.", "IIe s. av. J.-C.": the century shortened after its ordinal.
void siecleAbrege(std::string_view t, Lu& r) {
    const std::size_t b = blanc(t, r.fin);
    const std::size_t s = r.fin + b;
    if (!b || !commencePar(t, s, "s.") || (s + 2 < t.size() && motA(t, s + 2))) return;
    r.dit += " siècle";
    r.fin = pointFinal(t, s + 1) ? s + 1 : s + 2;
}

// 1er, 1re, 1ers, 2e, 2nde, 75e, 3ème.
Lu lireOrdinal(std::string_view t, std::size_t i) {
    const std::size_t a = finDesChiffres(t, i);
    if (a - i > 18 || (t[i] == '0' && a - i > 1)) return Lu{};
    std::size_t fin;
    const Suffixe* s = suffixeA(t, a, fin);
    if (!s) return Lu{};
    const unsigned long long n = valeur(t.substr(i, a - i));
    if (n == 0 || (s->seulement && static_cast<unsigned long long>(s->seulement) != n)) return Lu{};
    Lu r;
    r.fin = fin;
    r.dit = direOrdinal(n, *s, n == 1 && s->seulement == 0 && femininApres(t, fin));
    siecleAbrege(t, r);
    return r;
}

// The superscript digit or minus at texte[i]: its length, and the digit ('0' to '9', '-') in c.
std::size_t exposantA(std::string_view t, std::size_t i, char& c) {
    if (commencePar(t, i, "\xC2\xB9")) return c = '1', 2;
    if (commencePar(t, i, "\xC2\xB2")) return c = '2', 2;
    if (commencePar(t, i, "\xC2\xB3")) return c = '3', 2;
    if (i + 2 < t.size() && commencePar(t, i, "\xE2\x81")) {
        const unsigned char d = static_cast<unsigned char>(t[i + 2]);
        if (d == 0xB0 || (d >= 0xB4 && d <= 0xB9)) return c = static_cast<char>('0' + (d - 0xB0)), 3;
        if (d == 0xBB) return c = '-', 3;
    }
    return 0;
}

// 10^8, 10^-3, 10³, 10⁻³ after the number at texte[j]: " puissance huit"; the end in fin, 0 when none.
std::string lirePuissance(std::string_view t, std::size_t j, std::size_t& fin) {
    fin = 0;
    std::string chiffres;
    bool moins = false;
    std::size_t k = j;
    if (k < t.size() && t[k] == '^') {
        ++k;
        if (k < t.size() && t[k] == '-') moins = true, ++k;
        else if (commencePar(t, k, "−")) moins = true, k += 3;
        const std::size_t f = finDesChiffres(t, k);
        if (f == k || f - k > 3) return {};
        chiffres.assign(t.substr(k, f - k));
        k = f;
    } else {
        char c = 0;
        while (chiffres.size() <= 3) {
            const std::size_t l = exposantA(t, k, c);
            if (!l || (c == '-' && (moins || !chiffres.empty()))) break;
            if (c == '-') moins = true;
            else chiffres += c;
            k += l;
        }
        if (chiffres.empty() || chiffres.size() > 3) return {};
    }
    if (!finDeMot(t, k)) return {};
    fin = k;
    return std::string(" puissance ") + (moins ? "moins " : "") + direChiffres(chiffres);
}

// After an amount or a measure, "/mois", "/h", "/100 km": "par mois", "par heure", "pour cent kilomètres".
void parUnite(std::string_view t, Lu& r) {
    const std::size_t i = r.fin;
    if (i + 1 >= t.size() || t[i] != '/') return;
    std::size_t fin;
    if (const Unite* u = symboleA(unites, t, i + 1, fin)) {
        r.dit += std::string(" par ") + u->singulier;
        r.fin = fin;
        return;
    }
    if (chiffre(t[i + 1])) {
        Nombre n;
        if (!lireNombre(t, i + 1, n)) return;
        if (const Unite* u = symboleA(unites, t, n.fin + blanc(t, n.fin), fin); u && blanc(t, n.fin) <= 1) {
            r.dit += " pour " + direMesure(n, *u);
            r.fin = fin;
        } else if (finDeMot(t, n.fin) && n.decimales.empty()) {
            r.dit += " sur " + direNombre(n);  // 7j/7
            r.fin = n.fin;
        }
        return;
    }
    std::size_t f = i + 1;
    while (f < t.size() && f - i <= 16 && motA(t, f) && !chiffre(t[f])) {
        unsigned long p = 0;
        f += caractereUtf8(t, f, p);
    }
    if (f == i + 1 || f - i > 16 || !finDeMot(t, f)) return;
    r.dit += " par " + std::string(t.substr(i + 1, f - i - 1));
    r.fin = f;
}

// A number, and what it counts when that is money or a unit.
Lu lireQuantite(std::string_view t, std::size_t i) {
    Nombre n;
    Lu r;
    if (!lireNombre(t, i, n)) {
        // a version or a list, 1.2.3: as written
        std::size_t f = i;
        while (f < t.size() && (chiffre(t[f]) || ((t[f] == '.' || t[f] == ',') && f + 1 < t.size() && chiffre(t[f + 1]))))
            ++f;
        r.fin = f;
        r.dit.assign(t.substr(i, f - i));
        r.nombre = false;
        return r;
    }
    const std::size_t j = n.fin;
    const std::size_t k = j + blanc(t, j);
    std::size_t fin;
    // 3 × 10^8 m/s, 10⁻³
    if (std::string puissance = lirePuissance(t, j, fin); fin) {
        r.dit = direNombre(n) + puissance;
        r.fin = fin;
        r.puissance = true;
        std::size_t f;
        if (const Unite* u = symboleA(unites, t, fin + blanc(t, fin), f); u && blanc(t, fin) <= 1) {
            r.dit += std::string(" ") + u->pluriel;
            r.fin = f;
            parUnite(t, r);
        }
        return r;
    }
    // 1m80: a height
    if (n.decimales.empty() && n.entier.size() == 1 && j < t.size() && t[j] == 'm' && finDesChiffres(t, j + 1) == j + 3 &&
        finDeMot(t, j + 3)) {
        Nombre e = n;
        e.decimales = t.substr(j + 1, 2);
        r.fin = j + 3;
        r.dit = direMesure(e, *std::find_if(std::begin(unites), std::end(unites),
                                            [](const Unite& u) { return std::strcmp(u.ecrite, "m") == 0; }));
        return r;
    }
    // 300 k€, 12 M€, 1,5 Md€: thousands, millions, milliards of the currency
    for (const char* rang : {"Mds", "Md", "Mrd", "M", "k", "K"}) {
        const std::size_t l = std::strlen(rang);
        if (!commencePar(t, k, rang)) continue;
        const Monnaie* m = symboleA(monnaies, t, k + l, fin);
        if (!m || lettreAscii(m->ecrite[0])) continue;
        if (rang[0] == 'k' || rang[0] == 'K') {
            if (n.decimales.size() > 3) continue;
            Nombre milliers = n;
            milliers.entier += std::string(n.decimales) + std::string(3 - n.decimales.size(), '0');
            milliers.decimales = {};
            r.dit = direMontant(milliers, *m);
        } else {
            const bool pluriel = n.entier.find_first_not_of('0') < n.entier.size() - 1 || n.entier.back() >= '2';
            r.dit = direNombre(n) + (rang[1] ? " milliard" : " million") + (pluriel ? "s " : " ") + deOuD(m->pluriel);
        }
        r.fin = fin;
        parUnite(t, r);
        return r;
    }
    // 12€50: the cents after the sign
    for (const Monnaie& m : monnaies) {
        const std::size_t l = std::strlen(m.ecrite);
        if (n.decimales.empty() && m.centime && commencePar(t, j, m.ecrite) && finDesChiffres(t, j + l) == j + l + 2 &&
            finDeMot(t, j + l + 2)) {
            Nombre avec = n;
            avec.decimales = t.substr(j + l, 2);
            r.fin = j + l + 2;
            r.dit = direMontant(avec, m);
            return r;
        }
    }
    if (const Monnaie* m = symboleA(monnaies, t, k, fin)) {
        r.fin = fin;
        r.dit = direMontant(n, *m);
        parUnite(t, r);
        return r;
    }
    if (const Unite* u = symboleA(unites, t, k, fin)) {
        r.fin = fin;
        r.dit = direMesure(n, *u);
        if (std::strcmp(u->ecrite, "km/h") != 0) parUnite(t, r);
        return r;
    }
    if (!finDeMot(t, j) && !(j < t.size() && t[j] == '\'')) return Lu{};
    if (j + 1 < t.size() && (t[j] == '/' || t[j] == ':') && chiffre(t[j + 1])) {
        // 15/20: a mark
        if (t[j] == '/' && n.decimales.empty() && commencePar(t, j + 1, "20") && finDeMot(t, j + 3) &&
            valeur(n.entier) <= 20 && n.entier.size() <= 2) {
            r.fin = j + 3;
            r.dit = direNombre(n) + " sur vingt";
            return r;
        }
        // 24/7, 50/50, 3:2, 25:00: neither a date, a fraction nor a time, as written
        std::size_t f = j;
        while (f < t.size() && (chiffre(t[f]) || ((t[f] == '/' || t[f] == ':') && f + 1 < t.size() && chiffre(t[f + 1]))))
            ++f;
        r.fin = f;
        r.dit.assign(t.substr(i, f - i));
        r.nombre = false;
        return r;
    }
    const std::string suivant = motSuivant(t, j);
    // 4 janv. 2027, 1 mai: a day and its month
    if (n.decimales.empty() && n.entier.size() <= 2 && valeur(n.entier) >= 1 && valeur(n.entier) <= 31 && k > j) {
        const unsigned jour = static_cast<unsigned>(valeur(n.entier));
        for (const MoisAbrege& m : moisAbreges) {
            const std::size_t l = std::strlen(m.ecrit);
            if (suivant != m.ecrit || !commencePar(t, k + l, ".") || !dateValide(jour, m.mois, 0)) continue;
            r.dit = direDate(jour, m.mois, -1);
            r.fin = pointFinal(t, k + l) ? k + l : k + l + 1;
            return r;
        }
        if (jour == 1 && dans(mois, suivant)) {
            r.fin = j;
            r.dit = "premier";
            return r;
        }
    }
    // 2 c. à s.: the shortened noun counted, in the plural
    if (const Abreviation a = abreviation(t, k); a.longueur && k > j && !unOuZero(n)) {
        const std::string nom = a.dite.substr(0, a.dite.find(' '));
        if (dans(nomsFeminins, nom + "s")) {
            r.dit = direNombre(n, true) + " " + nom + "s" + a.dite.substr(nom.size());
            r.fin = k + a.longueur - (a.finit ? 1 : 0);  // a full stop that ends the sentence stays
            return r;
        }
    }
    r.fin = j;
    r.dit = direNombre(n, femininApres(t, j));
    // "un million d'habitants": the noun that a million counts takes "de"
    if (n.decimales.empty() && grandNom(r.dit) && !suivant.empty() && !dans(motsOutils, suivant) &&
        t[j + blanc(t, j)] >= 'a' && t[j + blanc(t, j)] <= 'z') {
        const std::size_t debut = j + blanc(t, j), f = debut + suivant.size();
        r.dit += " " + deOuD(std::string(t.substr(debut, f - debut)).c_str());
        r.fin = f;
    }
    return r;
}

Lu lireChiffres(std::string_view t, std::size_t i) {
    if (Lu r = lireTelephone(t, i); r.fin) return r;
    if (Lu r = lireDate(t, i); r.fin) return r;
    if (Lu r = lireHeure(t, i); r.fin) return r;
    if (Lu r = lireOrdinal(t, i); r.fin) return r;
    if (Lu r = lireFraction(t, i); r.fin) return r;
    return lireQuantite(t, i);
}

// A Roman numeral written the usual way (no IIII, no IC), or 0.
unsigned romain(std::string_view s) {
    if (s.empty() || s.size() > 15) return 0;
    auto chiffreR = [](char c) -> unsigned {
        switch (c) {
            case 'I': return 1;
            case 'V': return 5;
            case 'X': return 10;
            case 'L': return 50;
            case 'C': return 100;
            case 'D': return 500;
            case 'M': return 1000;
            default: return 0;
        }
    };
    unsigned v = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const unsigned a = chiffreR(s[k]), b = k + 1 < s.size() ? chiffreR(s[k + 1]) : 0;
        if (!a) return 0;
        v = a < b ? v - a : v + a;
    }
    if (v == 0 || v > 3999) return 0;
    // Written back canonically, it must give the same letters.
    static const struct {
        unsigned v;
        const char* e;
    } formes[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                  {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    std::string canonique;
    unsigned reste = v;
    for (const auto& f : formes)
        while (reste >= f.v) canonique += f.e, reste -= f.v;
    return canonique == s ? v : 0;
}

// The word before texte[i], across one blank, in lower case: an abbreviation
// as the word it stands for ("chap. IV").
std::string motPrecedent(std::string_view t, std::size_t i) {
    std::size_t j = i;
    std::size_t b = 0;
    while (j > 0 && b < 2) {
        if (t[j - 1] == ' ' || t[j - 1] == '\t') --j, ++b;
        else if (j >= 2 && t.compare(j - 2, 2, "\xC2\xA0") == 0) j -= 2, ++b;
        else if (j >= 3 && t.compare(j - 3, 3, "\xE2\x80\xAF") == 0) j -= 3, ++b;
        else break;
    }
    if (b == 0) return {};
    const std::size_t fin = j;
    const bool point = j > 0 && t[j - 1] == '.';
    if (point) --j;
    while (j > 0 && fin - j < 40) {
        const std::size_t d = debutPrecedent(t, j);
        if (t[d] != '-' && !motA(t, d)) break;
        j = d;
    }
    if (j == fin || fin - j >= 40) return {};
    if (point) {
        const Abreviation a = abreviation(t, j);
        return a.longueur == fin - j ? a.dite : std::string();
    }
    return minuscules(t.substr(j, fin - j));
}

// XIXe, Ier, Ve; Louis XIV, chapitre IV, XIX siècle; nowhere else.
Lu lireRomain(std::string_view t, std::size_t i) {
    std::size_t j = i;
    while (j < t.size() && j - i <= 15 && parmi("IVXLCDM", t[j]) && t[j]) ++j;
    const unsigned v = romain(t.substr(i, j - i));
    if (!v) return Lu{};
    Lu r;
    std::size_t fin;
    if (const Suffixe* s = suffixeA(t, j, fin)) {
        if (s->seulement == 2 || (s->seulement == 1 && v != 1) || (s->seulement == 0 && v == 1)) return Lu{};
        // Ce, Le, De, Me, Les: words, not numbers
        if (j - i == 1 && parmi("CLDM", t[i])) return Lu{};
        r.fin = fin;
        r.dit = direOrdinal(v, *s, false);
        siecleAbrege(t, r);
        return r;
    }
    if (!finDeMot(t, j) || (j - i == 1 && parmi("CLDM", t[i]))) return Lu{};
    const std::string suivant = motSuivant(t, j);
    if (suivant == "siècle" || suivant == "siècles") {
        r.fin = j;
        r.dit = ordinal(v);
        return r;
    }
    const std::string avant = motPrecedent(t, i);
    if (avant.empty()) return Lu{};
    const bool feminin = dans(regnesFeminins, avant);
    if ((feminin || dans(regnesMasculins, avant)) && v <= 40) {
        r.fin = j;
        r.dit = v == 1 ? (feminin ? "première" : "premier") : cardinal(v);
        return r;
    }
    if (dans(contextesRomains, avant)) {
        r.fin = j;
        r.dit = cardinal(v);
        return r;
    }
    return Lu{};
}

// ---------------------------------------------------------------- addresses

bool caractereAdresse(char c) {
    return lettreAscii(c) || chiffre(c) || parmi("._%+-@/:?=&#~", c);
}

// jean@exemple.fr, https://www.exemple.fr/a-b, www.exemple.fr.
bool estAdresse(std::string_view s) {
    if (s.size() < 5 || s.size() > 2000) return false;
    for (char c : s)
        if (!caractereAdresse(c)) return false;
    if (commencePar(s, 0, "http://") || commencePar(s, 0, "https://") || commencePar(s, 0, "ftp://"))
        return s.find("://") + 3 < s.size();
    if (commencePar(s, 0, "www.")) return s.size() > 4 && lettreAscii(s[4]);
    const std::size_t a = s.find('@');
    if (a == std::string_view::npos || a == 0 || s.find('@', a + 1) != std::string_view::npos) return false;
    for (std::size_t k = 0; k < a; ++k)
        if (!(lettreAscii(s[k]) || chiffre(s[k]) || parmi("._%+-", s[k]))) return false;
    const std::string_view domaine = s.substr(a + 1);
    const std::size_t point = domaine.rfind('.');
    if (point == std::string_view::npos || point == 0 || domaine.size() - point < 3) return false;
    for (char c : domaine)
        if (!(lettreAscii(c) || chiffre(c) || c == '.' || c == '-')) return false;
    for (std::size_t k = point + 1; k < domaine.size(); ++k)
        if (!lettreAscii(domaine[k])) return false;
    return true;
}

std::string direAdresse(std::string_view s) {
    struct Nom {
        char c;
        const char* dit;
    };
    static const Nom noms[] = {{'.', "point"},  {'/', "slash"},    {':', "deux points"}, {'-', "tiret"},
                               {'_', "tiret bas"}, {'@', "arobase"}, {'?', "point d'interrogation"},
                               {'=', "égale"},  {'&', "et"},       {'#', "dièse"},       {'~', "tilde"},
                               {'%', "pour cent"}, {'+', "plus"}};
    std::string dit;
    auto mot = [&](std::string_view m) {
        if (!dit.empty()) dit += ' ';
        dit += m;
    };
    std::size_t k = 0;
    while (k < s.size()) {
        std::size_t f = k;
        while (f < s.size() && (lettreAscii(s[f]) || chiffre(s[f]))) ++f;
        if (f > k) {
            const std::string_view m = s.substr(k, f - k);
            if (m == "http") mot("h t t p");
            else if (m == "https") mot("h t t p s");
            else if (m == "www") mot("w w w");
            else mot(m);
            k = f;
            continue;
        }
        for (const Nom& n : noms)
            if (n.c == s[k]) mot(n.dit);
        ++k;
    }
    return dit;
}

// ---------------------------------------------------------------- entities

std::string versUtf8(unsigned long p) {
    std::string s;
    ajouterUtf8(s, p);
    return s;
}

// &amp;, &eacute;, &#233;, &#xE9; as their characters, once (no entity made of another).
std::string decoderEntites(std::string_view t) {
    std::string s;
    s.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '&') {
            s += t[i++];
            continue;
        }
        const std::size_t fin = t.substr(0, std::min(t.size(), i + 13)).find(';', i + 1);  // the longest is 12
        if (fin == std::string_view::npos) {
            s += t[i++];
            continue;
        }
        const std::string_view nom = t.substr(i + 1, fin - i - 1);
        std::string dit;
        if (nom.size() >= 2 && nom[0] == '#') {
            const bool hexa = nom[1] == 'x' || nom[1] == 'X';
            const std::string_view c = nom.substr(hexa ? 2 : 1);
            unsigned long p = 0;
            bool bon = !c.empty() && c.size() <= 7;
            for (char x : c) {
                if (!bon) break;
                int v = chiffre(x) ? x - '0' : hexa && x >= 'a' && x <= 'f' ? x - 'a' + 10
                                          : hexa && x >= 'A' && x <= 'F' ? x - 'A' + 10 : -1;
                if (v < 0) bon = false;
                else p = p * (hexa ? 16 : 10) + static_cast<unsigned long>(v);
            }
            if (bon && p <= 0x10FFFF && !(p >= 0xD800 && p <= 0xDFFF) && (p >= 0x20 || p == '\t' || p == '\n') &&
                !(p >= 0x7F && p < 0xA0))
                dit = versUtf8(p);
        } else {
            for (const Entite& e : entites)
                if (nom == e.nom) dit = e.texte;
        }
        if (dit.empty()) {
            s += t[i++];
            continue;
        }
        s += dit;
        i = fin + 1;
    }
    return s;
}

// ---------------------------------------------------------------- the pass

class Normaliseur {
public:
    explicit Normaliseur(std::string_view t) : t_(t) { sortie_.reserve(t.size() + t.size() / 4); }

    std::string lire() {
        while (i_ < t_.size()) pas();
        return std::move(sortie_);
    }

private:
    std::string_view t_;
    std::string sortie_;
    std::size_t i_ = 0;
    std::size_t finNombre_ = std::string_view::npos;  // where the last number read ends
    std::size_t finHeure_ = std::string_view::npos;   // where the last time read ends
    bool identifiant_ = false;                        // that number names a text or a law: 78-17 is "tiret"
    bool puissance_ = false;                          // that number was a power
    std::size_t finJeton_ = 0;                        // the blank-free token around i_
    std::size_t adresseDebut_ = std::string_view::npos, adresseFin_ = 0;

    // Words in place of t_[i_, fin): a space keeps them apart from a word on either side.
    void dire(const std::string& mots, std::size_t fin) {
        if (!mots.empty() && !sortie_.empty() && motAvant(sortie_, sortie_.size())) sortie_ += ' ';
        sortie_ += mots;
        i_ = fin;
        if (!mots.empty() && motA(t_, fin)) sortie_ += ' ';
    }

    void copier(std::size_t l) {
        sortie_.append(t_.substr(i_, l));
        i_ += l;
    }

    void trouverAdresse() {
        std::size_t f = i_;
        while (f < t_.size() && !blancOuFin(t_, f)) ++f;
        finJeton_ = f;
        std::size_t a = i_, b = f;
        while (a < b && parmi("(<[\"'", t_[a])) ++a;
        while (b > a && parmi(".,;:!?)>]\"'", t_[b - 1])) --b;
        if (estAdresse(t_.substr(a, b - a))) adresseDebut_ = a, adresseFin_ = b;
        else adresseDebut_ = std::string_view::npos;
    }

    // A symbol said as a word: alone between blanks, or between two numbers.
    bool signe() {
        for (const Signe& s : signes) {
            const std::size_t l = std::strlen(s.ecrit);
            if (!commencePar(t_, i_, s.ecrit)) continue;
            const bool seul = blancAvant(t_, i_) && blancOuFin(t_, i_ + l);
            if (seul && s.seul) {
                dire(s.dit, i_ + l);
                return true;
            }
            // the numbers on each side, across at most one blank
            std::size_t avant = i_;
            if (seul) avant = avant > 0 ? debutPrecedent(t_, avant) : avant;
            const std::size_t apres = i_ + l + (seul ? blanc(t_, i_ + l) : 0);
            const bool nombreAvant = seul ? finNombre_ == avant || (avant > 0 && chiffre(t_[avant - 1])) : finNombre_ == i_;
            const bool nombreApres = apres < t_.size() && chiffre(t_[apres]);
            if (!nombreAvant || !nombreApres) continue;
            if (s.ecrit[0] == '/' && finHeure_ == (seul ? avant : i_)) {
                // 8h-12h / 14h-18h: two stretches of time; 24h/24: a time out of another
                const std::size_t f = finDesChiffres(t_, apres);
                const bool nombreSeul = finDeMot(t_, f) && !(f < t_.size() && t_[f] == ':');
                dire(!seul && nombreSeul ? "sur" : "et", i_ + l);
                return true;
            }
            if (!seul && (s.ecrit[0] == '-' || s.ecrit[0] == '/' || s.ecrit[0] == '*' || s.ecrit[0] == 'x')) {
                if (s.ecrit[0] != '-') continue;
                dire(identifiant_ ? "tiret" : puissance_ ? "moins" : "à", i_ + l);  // 10-12: a range; loi 78-17: a name
                return true;
            }
            dire(s.dit, i_ + l);
            return true;
        }
        return false;
    }

    // Markdown's emphasis around a word: *mot*, **mot**, _mot_.
    bool emphase() {
        const char c = t_[i_];
        if (c != '*' && c != '_') return false;
        std::size_t f = i_;
        while (f < t_.size() && t_[f] == c) ++f;
        if (f - i_ > 3) {
            copier(f - i_);
            return true;
        }
        const bool avant = motAvant(t_, i_);
        const bool apres = motA(t_, f);
        const bool ferme = i_ > 0 && parmi(".!?)\"", t_[i_ - 1]);
        if ((!avant && apres && !(i_ > 0 && (t_[i_ - 1] == '*' || t_[i_ - 1] == '_'))) ||
            ((avant || ferme) && !apres)) {
            i_ = f;
            return true;
        }
        return false;
    }

    void pas() {
        if (i_ >= finJeton_ && !blancOuFin(t_, i_)) trouverAdresse();
        if (i_ == adresseDebut_) {
            dire(direAdresse(t_.substr(adresseDebut_, adresseFin_ - adresseDebut_)), adresseFin_);
            finNombre_ = std::string_view::npos;
            return;
        }
        const char c = t_[i_];
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && !motAvant(t_, i_) && emoticone()) return;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || ((c == ',' || c == '.' || c == ';') && finNombre_ != i_)) {
            copier(1);  // what starts nothing
            return;
        }
        const bool debut = !motAvant(t_, i_);
        if (debut && (lettreAscii(c) || static_cast<unsigned char>(c) >= 0x80)) {
            if (const Abreviation a = abreviation(t_, i_); a.longueur) {
                dire(a.dite, i_ + a.longueur);
                if (a.finit) sortie_ += '.';
                if (a.finit && motA(t_, i_)) sortie_ += ' ';
                return;
            }
        }
        if (debut && chiffre(c)) {
            Lu r = lireChiffres(t_, i_);
            if (r.fin) {
                identifiant_ = dans(avantIdentifiant, dernierMot()) || codeDArticle();
                dire(r.dit, r.fin);
                finNombre_ = r.nombre ? r.fin : std::string_view::npos;
                finHeure_ = r.heure ? r.fin : std::string_view::npos;
                puissance_ = r.puissance;
                return;
            }
            copierMot();
            return;
        }
        if (debut && codeDeLoi()) return;
        if (debut && c == 'J' && i_ + 2 < t_.size() && (t_[i_ + 1] == '-' || t_[i_ + 1] == '+') && chiffre(t_[i_ + 2])) {
            dire(t_[i_ + 1] == '-' ? "J moins" : "J plus", i_ + 2);  // J-3: three days before the day
            return;
        }
        if (debut && (c == '#' || c == '@') && etiquette()) return;
        if (c == 'x' && blancAvant(t_, i_) && i_ + 1 < t_.size() && chiffre(t_[i_ + 1])) {
            // x2, x10, x100: times; x86, x64 are names
            const std::size_t f = finDesChiffres(t_, i_ + 1);
            const unsigned long long v = f - i_ <= 4 ? valeur(t_.substr(i_ + 1, f - i_ - 1)) : 11;
            Nombre n;
            if ((v <= 10 || v % 10 == 0) && (blancOuFin(t_, f) || parmi(",.;:!?)", t_[f])) && lireNombre(t_, i_ + 1, n) &&
                n.fin == f) {
                dire("fois " + direNombre(n), n.fin);
                return;
            }
        }
        if (debut && lettreAscii(c) && motAbrege()) return;
        if (debut && c >= 'C' && c <= 'X') {
            if (Lu r = lireRomain(t_, i_); r.fin) {
                dire(r.dit, r.fin);
                finNombre_ = r.fin;
                return;
            }
        }
        if (debut && monnaieDevant()) return;
        if (c == '+') {
            if (Lu r = lireTelephone(t_, i_); r.fin) {
                dire(r.dit, r.fin);
                return;
            }
        }
        if (signeNombre()) return;
        if (signe()) return;
        if (emphase()) return;
        if (debut && motA(t_, i_)) {
            copierMot();
            return;
        }
        unsigned long p = 0;
        const std::size_t l = caractereUtf8(t_, i_, p);
        copier(l ? l : 1);
    }

    // The last word written, in lower case (at most 24 bytes back).
    std::string dernierMot() const {
        std::size_t f = sortie_.size();
        while (f > 0 && (sortie_[f - 1] == ' ' || sortie_[f - 1] == '\t')) --f;
        std::size_t d = f;
        while (d > 0 && f - d < 24 && motA(sortie_, debutPrecedent(sortie_, d))) d = debutPrecedent(sortie_, d);
        return f - d < 24 ? minuscules(std::string_view(sortie_).substr(d, f - d)) : std::string();
    }

    // The last word written is a code letter after "article": "article L 121-1".
    bool codeDArticle() const {
        const std::string m = dernierMot();
        if (m.size() != 1 || !lettreAscii(m[0])) return false;
        std::size_t f = sortie_.size();
        while (f > 0 && sortie_[f - 1] == ' ') --f;
        const std::string_view avant = std::string_view(sortie_).substr(0, f - 1);
        return avant.size() >= 8 && (avant.substr(avant.size() - 8) == "article " ||
                                     (avant.size() >= 9 && avant.substr(avant.size() - 9) == "articles "));
    }

    // "art. L. 121-1", "article R. 123": the code's letter, without a full stop that ends nothing.
    bool codeDeLoi() {
        if (t_[i_] < 'A' || t_[i_] > 'Z' || i_ + 3 >= t_.size() || t_[i_ + 1] != '.') return false;
        const std::size_t b = blanc(t_, i_ + 2);
        if (!b || !chiffre(t_[i_ + 2 + b])) return false;
        const std::string avant = dernierMot();
        if (avant != "article" && avant != "articles") return false;
        dire(std::string(1, t_[i_]), i_ + 2);
        return true;
    }

    // ":-)", ";)", "<3" standing alone ("(:)" is no smile).
    bool emoticone() {
        if (!parmi(":;=^<xX", t_[i_]) || !blancAvant(t_, i_)) return false;
        for (const Mot& e : emoticones) {
            const std::size_t l = std::strlen(e.ecrit);
            if (!commencePar(t_, i_, e.ecrit)) continue;
            const std::size_t f = i_ + l;
            if (!blancOuFin(t_, f) && !(parmi(",.!?;", t_[f]) && blancOuFin(t_, f + 1))) continue;
            dire(e.dit, f);
            return true;
        }
        return false;
    }

    // #Paris2024, #JeSuisCharlie, @franceinfo: said as hashtag or arobase and their words; #1 as numéro.
    bool etiquette() {
        const bool diese = t_[i_] == '#';
        if (i_ + 1 >= t_.size() || !(blancAvant(t_, i_) || t_[i_ - 1] == '(')) return false;
        if (diese && chiffre(t_[i_ + 1])) {
            dire("numéro", i_ + 1);
            return true;
        }
        std::size_t f = i_ + 1;
        while (f < t_.size() && f - i_ <= 64 && (lettreAscii(t_[f]) || chiffre(t_[f]) || t_[f] == '_')) ++f;
        if (f == i_ + 1 || f - i_ > 64 || !lettreAscii(t_[i_ + 1]) || !finDeMot(t_, f)) return false;
        std::string dit = diese ? "hashtag" : "arobase";
        std::size_t k = i_ + 1;
        while (k < f) {
            if (t_[k] == '_') {
                ++k;
                continue;
            }
            std::size_t e = k + 1;
            if (chiffre(t_[k])) {
                e = finDesChiffres(t_, k);
                dit += " " + direChiffres(t_.substr(k, e - k));
            } else {
                // a word ends where a capital follows a small letter: JeSuisCharlie
                while (e < f && lettreAscii(t_[e]) && !(t_[e] >= 'A' && t_[e] <= 'Z' && t_[e - 1] >= 'a' && t_[e - 1] <= 'z')) ++e;
                dit += " ";
                dit.append(t_.substr(k, e - k));
            }
            k = e;
        }
        dire(dit, f);
        return true;
    }

    // A word of text messages: bcp, dsl, rdv; as written or with a capital first.
    bool motAbrege() {
        std::size_t f = i_;
        while (f < t_.size() && f - i_ <= 4 && lettreAscii(t_[f])) ++f;
        const std::size_t l = f - i_;
        if (l < 2 || l > 4 || !finDeMot(t_, f)) return false;
        char m[4];
        for (std::size_t k = 0; k < l; ++k) {
            const char c = t_[i_ + k];
            const bool grande = c >= 'A' && c <= 'Z';
            if (k && grande) return false;
            m[k] = grande ? static_cast<char>(c - 'A' + 'a') : c;
        }
        for (const Mot& e : motsAbreges)
            if (e.ecrit[0] == m[0] && std::strlen(e.ecrit) == l && std::memcmp(e.ecrit, m, l) == 0) {
                dire(e.dit, f);
                return true;
            }
        return false;
    }

    void copierMot() {
        std::size_t f = i_;
        unsigned long p = 0;
        while (f < t_.size()) {
            const std::size_t l = caractereUtf8(t_, f, p);
            if (!l || !pointDeMot(p)) break;
            f += l;
        }
        copier(f > i_ ? f - i_ : 1);
    }

    // −5, -5, +3, ±2 before a number, where a word or a number does not stand just before.
    bool signeNombre() {
        static const Signe avants[] = {{"-", "moins", false}, {"−", "moins", false}, {"+", "plus", false},
                                       {"±", "plus ou moins", false}, {"×", "fois", false}};
        for (const Signe& s : avants) {
            const std::size_t l = std::strlen(s.ecrit);
            if (!commencePar(t_, i_, s.ecrit) || i_ + l >= t_.size() || !chiffre(t_[i_ + l])) continue;
            if (i_ > 0 && !blancAvant(t_, i_) && !parmi("([{=:;/\"", t_[i_ - 1]) &&
                !(i_ >= 2 && t_.compare(i_ - 2, 2, "\xC2\xAB") == 0))
                continue;
            sortie_ += s.dit;
            sortie_ += ' ';
            i_ += l;
            return true;
        }
        return false;
    }

    // €12, $5, £3, CHF 20: the sign before the amount.
    bool monnaieDevant() {
        for (const Monnaie& m : monnaies) {
            const std::size_t l = std::strlen(m.ecrite);
            if (!m.devant || !commencePar(t_, i_, m.ecrite)) continue;
            const std::size_t k = i_ + l + blanc(t_, i_ + l);
            if (k >= t_.size() || !chiffre(t_[k])) continue;
            if (lettreAscii(m.ecrite[0]) && k == i_ + l) continue;  // CHF20 is a code
            Nombre n;
            if (!lireNombre(t_, k, n) || !finDeMot(t_, n.fin)) continue;
            dire(direMontant(n, m), n.fin);
            finNombre_ = n.fin;
            return true;
        }
        return false;
    }
};

}  // namespace

std::string normaliser(std::string_view texte) {
    if (texte.find('&') != std::string_view::npos) {
        const std::string decode = decoderEntites(texte);
        return Normaliseur(decode).lire();
    }
    return Normaliseur(texte).lire();
}

}  // namespace voxcat
