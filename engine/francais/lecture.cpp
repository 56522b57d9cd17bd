// SPDX-License-Identifier: GPL-3.0-or-later
// French names of letters, signs and keys.
#include "lecture.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "utf8.h"

namespace voxcat {

namespace {

// One UTF-8 character at s[i], by the project's one decoder: its code point
// and its length; a byte that starts no valid sequence is U+FFFD of length 1.
std::uint32_t caractere(std::string_view s, std::size_t i, std::size_t& longueur) {
    unsigned long point;
    longueur = caractereUtf8(s, i, point);
    if (longueur == 0) {
        longueur = 1;
        return 0xFFFD;
    }
    return static_cast<std::uint32_t>(point);
}

// The lowercase of a capital letter of French text, or 0.
std::uint32_t minuscule(std::uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
    if (cp == 0x152 || cp == 0x178) return cp == 0x152 ? 0x153 : 0xFF;
    return 0;
}

const std::map<std::uint32_t, const char*>& noms() {
    static const std::map<std::uint32_t, const char*> t = {
        {'a', "a"}, {'b', "bé"}, {'c', "cé"}, {'d', "dé"}, {'e', "e"}, {'f', "èfe"}, {'g', "gé"},
        {'h', "ache"}, {'i', "i"}, {'j', "ji"}, {'k', "ka"}, {'l', "èle"}, {'m', "ème"}, {'n', "ène"},
        {'o', "o"}, {'p', "pé"}, {'q', "qu"}, {'r', "èr"}, {'s', "èsse"}, {'t', "té"}, {'u', "u"},
        {'v', "vé"}, {'w', "double vé"}, {'x', "ixe"}, {'y', "i grec"}, {'z', "zède"},
        {0xE0, "a accent grave"}, {0xE2, "a accent circonflexe"}, {0xE4, "a tréma"},
        {0xE6, "a e collés"}, {0xE7, "cé cédille"}, {0xE8, "e accent grave"}, {0xE9, "e accent aigu"},
        {0xEA, "e accent circonflexe"}, {0xEB, "e tréma"}, {0xEE, "i accent circonflexe"},
        {0xEF, "i tréma"}, {0xF1, "ène tilde"}, {0xF4, "o accent circonflexe"}, {0xF6, "o tréma"},
        {0xF9, "u accent grave"}, {0xFB, "u accent circonflexe"}, {0xFC, "u tréma"},
        {0xFF, "i grec tréma"}, {0x153, "o e collés"},
        {'0', "zéro"}, {'1', "un"}, {'2', "deux"}, {'3', "trois"}, {'4', "quatre"}, {'5', "cinq"},
        {'6', "six"}, {'7', "sept"}, {'8', "huit"}, {'9', "neuf"},
        {' ', "espace"}, {'\t', "tabulation"}, {'\n', "retour à la ligne"}, {0, "caractère nul"},
        {'.', "point"}, {',', "virgule"}, {';', "point-virgule"}, {':', "deux-points"},
        {'!', "point d'exclamation"}, {'?', "point d'interrogation"}, {'\'', "apostrophe"},
        {'"', "guillemet"}, {'(', "parenthèse ouvrante"}, {')', "parenthèse fermante"},
        {'[', "crochet ouvrant"}, {']', "crochet fermant"}, {'{', "accolade ouvrante"},
        {'}', "accolade fermante"}, {'-', "tiret"}, {'_', "souligné"}, {'/', "barre oblique"},
        {'\\', "barre oblique inverse"}, {'@', "arobase"}, {'#', "dièse"}, {'$', "dollar"},
        {'%', "pour cent"}, {'&', "et commercial"}, {'*', "étoile"}, {'+', "plus"}, {'=', "égal"},
        {'<', "inférieur"}, {'>', "supérieur"}, {'|', "barre verticale"}, {'~', "tilde"},
        {'^', "accent circonflexe"}, {'`', "accent grave"}, {0x20AC, "euro"}, {0xA3, "livre"},
        {0xA7, "paragraphe"}, {0xB0, "degré"}, {0xAB, "ouvrez les guillemets"},
        {0xBB, "fermez les guillemets"}, {0x2026, "points de suspension"}, {0x2013, "tiret"},
        {0x2014, "tiret"}, {0x2019, "apostrophe"}, {0xA0, "espace"}};
    return t;
}

// The signs each punctuation level names, beyond those of the level under it.
const std::string_view signesQuelques = "@#$%&*+/=<>|~^_\\`";
const std::string_view signesPlupart = "()[]{}\"-;:";
const std::string_view signesToute = ".,!?'";

Ponctuation niveauDuSigne(std::uint32_t cp) {
    if (cp < 0x80) {
        const char c = static_cast<char>(cp);
        if (signesQuelques.find(c) != std::string_view::npos) return Ponctuation::quelques;
        if (signesPlupart.find(c) != std::string_view::npos) return Ponctuation::plupart;
        if (signesToute.find(c) != std::string_view::npos) return Ponctuation::toute;
        return Ponctuation::aucune;
    }
    switch (cp) {
    case 0x20AC: case 0xA3: case 0xA7: case 0xB0: return Ponctuation::quelques;
    case 0xAB: case 0xBB: case 0x2026: case 0x2013: case 0x2014: return Ponctuation::plupart;
    case 0x2019: return Ponctuation::toute;
    default: return Ponctuation::aucune;
    }
}

// The signs whose pause is kept after their name.
bool finitUnMembre(std::uint32_t cp) {
    return cp == '.' || cp == ',' || cp == ';' || cp == ':' || cp == '!' || cp == '?' || cp == 0x2026;
}

void ajouter(std::vector<Segment>& segments, const std::string& mot, bool capitale) {
    if (segments.empty() || segments.back().capitale != capitale) {
        segments.push_back({mot, capitale});
    } else {
        if (!segments.back().texte.empty()) segments.back().texte += ' ';
        segments.back().texte += mot;
    }
}

// One character, said by its name as the capitals setting asks.
void nommer(std::string_view s, std::uint32_t cp, std::size_t longueur, Capitales capitales,
            std::vector<Segment>& segments) {
    const std::uint32_t bas = minuscule(cp);
    const std::uint32_t lettre = bas ? bas : cp;
    const auto it = noms().find(lettre);
    // A control character (a NUL, a tab) is named, never passed on as it is.
    const std::string nom = it != noms().end() ? it->second
                            : lettre < 0x20 || lettre == 0x7F ? std::string("caractère de contrôle")
                                                              : std::string(s.substr(0, longueur));
    if (bas && capitales == Capitales::mot)
        ajouter(segments, "majuscule " + nom, false);
    else
        ajouter(segments, nom, bas != 0 && capitales == Capitales::hauteur);
}

}  // namespace

std::string direPonctuation(std::string_view texte, Ponctuation niveau) { return direPonctuation(texte, niveau, ""); }

std::string direPonctuation(std::string_view texte, Ponctuation niveau, std::string_view quelques) {
    if (niveau == Ponctuation::aucune) return std::string(texte);
    // The user's list, as code points.
    std::vector<std::uint32_t> liste;
    for (std::size_t i = 0; i < quelques.size();) {
        std::size_t n;
        liste.push_back(caractere(quelques, i, n));
        i += n;
    }
    std::string s;
    s.reserve(texte.size() + texte.size() / 8);
    for (std::size_t i = 0; i < texte.size();) {
        std::size_t n;
        const std::uint32_t cp = caractere(texte, i, n);
        Ponctuation p = niveauDuSigne(cp);
        if (!liste.empty() && p != Ponctuation::aucune)
            p = std::find(liste.begin(), liste.end(), cp) != liste.end() ? Ponctuation::quelques : Ponctuation::toute;
        if (p != Ponctuation::aucune && p <= niveau) {
            s += ' ';
            s += noms().at(cp);
            if (finitUnMembre(cp))
                s.append(texte.substr(i, n));
            else
                s += ' ';
        } else {
            s.append(texte.substr(i, n));
        }
        i += n;
    }
    return s;
}

std::vector<Segment> epelerTexte(std::string_view texte, Capitales capitales) {
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < texte.size();) {
        std::size_t n;
        const std::uint32_t cp = caractere(texte, i, n);
        if (cp != 0xFFFD && cp != '\r') nommer(texte.substr(i), cp, n, capitales, segments);
        i += n;
    }
    return segments;
}

std::vector<Segment> direTouche(std::string_view touche, Capitales capitales) {
    static const std::map<std::string_view, const char*> touches = {
        {"space", "espace"}, {"underscore", "souligné"}, {"double-quote", "guillemet"},
        {"alt", "alt"}, {"control", "contrôle"}, {"hyper", "hyper"}, {"meta", "méta"},
        {"shift", "majuscule"}, {"super", "super"}, {"backspace", "retour arrière"},
        {"break", "pause"}, {"delete", "supprimer"}, {"down", "flèche bas"}, {"end", "fin"},
        {"enter", "entrée"}, {"escape", "échappement"}, {"home", "début"}, {"insert", "insertion"},
        {"left", "flèche gauche"}, {"menu", "menu"}, {"next", "page suivante"},
        {"num-lock", "verrouillage numérique"}, {"pause", "pause"}, {"print", "impression écran"},
        {"prior", "page précédente"}, {"return", "retour"}, {"right", "flèche droite"},
        {"scroll-lock", "arrêt défilement"}, {"tab", "tabulation"}, {"up", "flèche haut"},
        {"window", "windows"}};
    std::vector<Segment> segments;
    // Keys pressed together are joined by '_'; a lone "_" is the key itself.
    std::size_t debut = 0;
    while (debut <= touche.size()) {
        std::size_t fin = touche.find('_', debut);
        if (fin == debut) fin = touche.find('_', debut + 1);
        if (fin == std::string_view::npos) fin = touche.size();
        std::string_view t = touche.substr(debut, fin - debut);
        debut = fin + 1;
        if (t.empty()) continue;
        std::string prefixe;
        if (t.size() > 3 && t.compare(0, 3, "kp-") == 0) {
            prefixe = "pavé ";
            t.remove_prefix(3);
        }
        if (auto it = touches.find(t); it != touches.end()) {
            ajouter(segments, prefixe + it->second, false);
        } else if (t.size() >= 2 && t[0] == 'f' && t.find_first_not_of("0123456789", 1) == std::string_view::npos) {
            ajouter(segments, prefixe + "èfe " + std::string(t.substr(1)), false);
        } else {
            std::size_t n;
            const std::uint32_t cp = caractere(t, 0, n);
            if (n == t.size() && cp != 0xFFFD) {
                if (!prefixe.empty()) ajouter(segments, "pavé", false);
                nommer(t, cp, n, capitales, segments);
            } else {
                ajouter(segments, prefixe + std::string(t), false);
            }
        }
    }
    return segments;
}

}  // namespace voxcat
