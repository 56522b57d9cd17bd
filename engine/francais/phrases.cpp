// SPDX-License-Identifier: GPL-3.0-or-later
// Where a French sentence ends: sentence marks, and the abbreviations whose full stop ends nothing.
#include "phrases.h"

namespace voxcat {

namespace {

// What an abbreviation stands before, which tells it from a word or a
// sentence's last letter ("au bas de la p." ends a sentence).
enum class Devant {
    nom,     // a capital: M. Dupont, Dr. Martin, St. Louis
    titre,   // a capital or a word in lower case: M. Dupont, M. et Mme Durand
    nombre,  // a number, Arabic or Roman: p. 12, chap. IV, n° 5
    tout,    // anything: cf.
    suite,   // anything, but before a capital, a new line or the end its full stop also ends the sentence: etc.
};

enum class Point { requis, facultatif, aucun };

struct Entree {
    const char* ecrite;  // without its full stop
    Point point;
    Devant devant;
    const char* dite;
};

const Entree liste[] = {
    {"M", Point::requis, Devant::titre, "monsieur"},
    {"MM", Point::requis, Devant::titre, "messieurs"},
    {"Mme", Point::facultatif, Devant::titre, "madame"},
    {"Mmes", Point::facultatif, Devant::titre, "mesdames"},
    {"Mlle", Point::facultatif, Devant::titre, "mademoiselle"},
    {"Mlles", Point::facultatif, Devant::titre, "mesdemoiselles"},
    {"Dr", Point::facultatif, Devant::titre, "docteur"},
    {"Pr", Point::facultatif, Devant::titre, "professeur"},
    {"Me", Point::facultatif, Devant::nom, "maître"},
    {"Mgr", Point::facultatif, Devant::nom, "monseigneur"},
    {"St", Point::facultatif, Devant::nom, "saint"},
    {"Ste", Point::facultatif, Devant::nom, "sainte"},
    {"p", Point::requis, Devant::nombre, "page"},
    {"pp", Point::requis, Devant::nombre, "pages"},
    {"chap", Point::requis, Devant::nombre, "chapitre"},
    {"vol", Point::requis, Devant::nombre, "volume"},
    {"fig", Point::requis, Devant::nombre, "figure"},
    {"art", Point::requis, Devant::nombre, "article"},
    {"n\xC2\xB0", Point::aucun, Devant::nombre, "numéro"},
    {"N\xC2\xB0", Point::aucun, Devant::nombre, "numéro"},
    {"n\xC2\xBA", Point::aucun, Devant::nombre, "numéro"},
    {"th", Point::requis, Devant::nombre, "thermostat"},
    {"t", Point::requis, Devant::nombre, "tome"},
    {"av. J.-C", Point::requis, Devant::suite, "avant Jésus-Christ"},
    {"apr. J.-C", Point::requis, Devant::suite, "après Jésus-Christ"},
    {"J.-C", Point::requis, Devant::suite, "Jésus-Christ"},
    {"av", Point::requis, Devant::titre, "avenue"},  // 12 av. Foch, av. des Champs-Élysées
    {"pl", Point::requis, Devant::titre, "place"},
    {"c.-à-d", Point::requis, Devant::tout, "c'est-à-dire"},
    {"c-à-d", Point::requis, Devant::tout, "c'est-à-dire"},
    {"i.e", Point::requis, Devant::tout, "c'est-à-dire"},
    {"p. ex", Point::requis, Devant::suite, "par exemple"},
    {"e.g", Point::requis, Devant::tout, "par exemple"},
    {"c. à s", Point::requis, Devant::suite, "cuillère à soupe"},
    {"c. à c", Point::requis, Devant::suite, "cuillère à café"},
    {"tél", Point::facultatif, Devant::suite, "téléphone"},
    {"vs", Point::facultatif, Devant::tout, "versus"},
    {"min", Point::requis, Devant::suite, "minimum"},
    {"max", Point::requis, Devant::suite, "maximum"},
    {"ibid", Point::requis, Devant::suite, "ibidem"},
    {"op. cit", Point::requis, Devant::suite, "opere citato"},
    {"P.-S", Point::requis, Devant::tout, "post-scriptum"},
    {"N.B", Point::requis, Devant::tout, "nota bene"},
    {"cf", Point::requis, Devant::tout, "confer"},
    {"ex", Point::requis, Devant::suite, "exemple"},  // "mon ex. Il" ends there
    {"env", Point::requis, Devant::suite, "environ"},
    {"etc", Point::requis, Devant::suite, "et cetera"},
};

bool lettreAscii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool chiffre(char c) { return c >= '0' && c <= '9'; }

// A part of a word: an ASCII letter or digit, or any byte of a non-ASCII character.
bool dansUnMot(char c) { return lettreAscii(c) || chiffre(c) || static_cast<unsigned char>(c) >= 0x80; }

// The length of the capital letter at texte[i] (A to Z, À to Þ, Œ), or 0.
std::size_t capitale(std::string_view texte, std::size_t i) {
    if (i >= texte.size()) return 0;
    const unsigned char c = static_cast<unsigned char>(texte[i]);
    if (c >= 'A' && c <= 'Z') return 1;
    if (i + 1 >= texte.size()) return 0;
    const unsigned char d = static_cast<unsigned char>(texte[i + 1]);
    if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) return 2;  // not ×
    if (c == 0xC5 && d == 0x92) return 2;
    return 0;
}

// A Roman numeral starts at texte[i]: capitals I, V, X, L, C up to the word's end.
bool chiffreRomain(std::string_view texte, std::size_t i) {
    std::size_t j = i;
    while (j < texte.size() && std::string_view("IVXLC").find(texte[j]) != std::string_view::npos) ++j;
    return j > i && (j == texte.size() || !dansUnMot(texte[j]));
}

// The length of the blank at texte[i] within a line: a space, a tab, a
// no-break space or a narrow one; 0 for anything else.
std::size_t blancDeLigne(std::string_view texte, std::size_t i) {
    if (i >= texte.size()) return 0;
    if (texte[i] == ' ' || texte[i] == '\t') return 1;
    if (texte.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (texte.compare(i, 3, "\xE2\x80\xAF") == 0) return 3;
    return 0;
}

std::size_t apresLesBlancs(std::string_view texte, std::size_t i) {
    while (std::size_t l = blancDeLigne(texte, i)) i += l;
    return i;
}

// The length of the sentence mark at texte[i], or 0.
std::size_t marque(std::string_view texte, std::size_t i) {
    if (i >= texte.size()) return 0;
    if (texte[i] == '.' || texte[i] == '!' || texte[i] == '?') return 1;
    if (texte.compare(i, 3, "\xE2\x80\xA6") == 0) return 3;  // …
    return 0;
}

// The full stop at texte[i] closes an abbreviation or an initial, or stands
// inside one ("av. J.-C.", "c.-à-d."), and leaves the sentence going on. The
// abbreviation may start a few letters, full stops and hyphens back, accented
// letters included ("tél."); the leftmost one that reaches texte[i] decides.
bool pointAbrege(std::string_view texte, std::size_t i) {
    constexpr std::size_t recul = 16;  // longer than any abbreviation of the list
    std::size_t debut = i;
    while (debut > 0 && i - debut < recul &&
           (dansUnMot(texte[debut - 1]) || texte[debut - 1] == '.' || texte[debut - 1] == '-' ||
            (texte[debut - 1] == ' ' && debut >= 2 && texte[debut - 2] == '.')))
        --debut;
    for (std::size_t d = debut; d < i; ++d) {
        if (d > 0 && dansUnMot(texte[d - 1])) continue;
        const Abreviation a = abreviation(texte, d);
        const bool initiale = a.longueur && a.dite.size() + 1 == a.longueur && a.dite.size() <= 2;
        if (initiale && d > 0 && texte[d - 1] == '.') break;  // the last letter of S.N.C.F.
        if (a.longueur && d + a.longueur > i) return d + a.longueur > i + 1 || !a.finit;
    }
    // An acronym written with full stops before a word in lower case: "la S.N.C.F. de Lyon".
    if (i >= 3 && capitale(texte, i - 1) == 1 && texte[i - 2] == '.' && capitale(texte, i - 3) == 1) {
        const std::size_t suite = apresLesBlancs(texte, i + 1);
        return suite > i + 1 && suite < texte.size() && texte[suite] >= 'a' && texte[suite] <= 'z';
    }
    return false;
}

}  // namespace

Abreviation abreviation(std::string_view texte, std::size_t i) {
    Abreviation a;
    if (i >= texte.size() || (i > 0 && dansUnMot(texte[i - 1]))) return a;
    if (!lettreAscii(texte[i]) && !capitale(texte, i)) return a;  // every one starts with a letter
    const char premiere = texte[i] >= 'A' && texte[i] <= 'Z' ? static_cast<char>(texte[i] - 'A' + 'a') : texte[i];
    for (const Entree& e : liste) {
        if (e.ecrite[0] != texte[i] && e.ecrite[0] != premiere) continue;  // the first letter, either case
        const std::string_view ecrite(e.ecrite);
        if (texte.size() - i < ecrite.size()) continue;
        // As written, or with a capital first when it opens a sentence ("Cf.").
        const std::string_view ici = texte.substr(i, ecrite.size());
        bool pareil = ici == ecrite;
        if (!pareil && ecrite.size() > 1 && ecrite[0] >= 'a' && ecrite[0] <= 'z' && ici[0] == ecrite[0] - 'a' + 'A')
            pareil = ici.substr(1) == ecrite.substr(1);
        if (!pareil) continue;
        std::size_t fin = i + ecrite.size();
        const bool point = fin < texte.size() && texte[fin] == '.' && e.point != Point::aucun;
        if (e.point == Point::requis && !point) continue;
        if (point) ++fin;
        if (fin < texte.size() && (lettreAscii(texte[fin]) || static_cast<unsigned char>(texte[fin]) >= 0x80) &&
            !blancDeLigne(texte, fin))
            continue;  // a longer word: Mmeline, pas
        if (!point && fin < texte.size() && chiffre(texte[fin]) && e.devant != Devant::nombre) continue;
        const std::size_t suite = apresLesBlancs(texte, fin);
        const bool espace = suite > fin;
        bool va = false;
        switch (e.devant) {
            case Devant::nom:
                va = (capitale(texte, suite) && (point || espace)) ||
                     (!point && fin < texte.size() && texte[fin] == '-' && capitale(texte, fin + 1));  // St-Étienne
                break;
            case Devant::titre:
                va = (capitale(texte, suite) && (point || espace)) ||
                     (espace && suite < texte.size() &&
                      ((texte[suite] >= 'a' && texte[suite] <= 'z') || static_cast<unsigned char>(texte[suite]) >= 0xC3));
                break;
            case Devant::nombre:
                va = (suite < texte.size() && chiffre(texte[suite])) || (chiffreRomain(texte, suite) && (point || espace));
                break;
            case Devant::tout:
            case Devant::suite: va = true; break;
        }
        if (!va) continue;
        a.longueur = fin - i;
        a.dite = e.dite;
        a.finit = point && e.devant == Devant::suite &&
                  (suite >= texte.size() || texte[suite] == '\n' || texte[suite] == '\r' || capitale(texte, suite));
        return a;
    }
    // An initial: a capital, its full stop, then a name. "la vitamine C. Elle"
    // reads as one sentence too; names are the likelier.
    const std::size_t l = capitale(texte, i);
    if (l && i + l < texte.size() && texte[i + l] == '.') {
        const std::size_t suite = apresLesBlancs(texte, i + l + 1);
        if (suite > i + l + 1 && capitale(texte, suite)) {
            a.longueur = l + 1;
            a.dite = std::string(texte.substr(i, l));
        }
    }
    return a;
}

std::size_t finDePhrase(std::string_view texte, std::size_t i) {
    if (!marque(texte, i)) return 0;
    std::size_t j = i;
    while (std::size_t l = marque(texte, j)) j += l;
    // Closing quotes and brackets may stand between the marks and the blank.
    std::size_t k = j;
    for (;;) {
        if (k < texte.size() && (texte[k] == ')' || texte[k] == ']' || texte[k] == '"')) ++k;
        else if (texte.compare(k, 2, "\xC2\xBB") == 0) k += 2;   // »
        else if (texte.compare(k, 3, "\xE2\x80\x9D") == 0) k += 3;  // ”
        else break;
    }
    const bool blanc = k >= texte.size() || texte[k] == '\n' || texte[k] == '\r' || blancDeLigne(texte, k);
    if (!blanc) return 0;
    if (j == i + 1 && texte[i] == '.' && pointAbrege(texte, i)) return 0;
    return k;
}

}  // namespace voxcat
