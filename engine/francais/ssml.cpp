// SPDX-License-Identifier: GPL-3.0-or-later
// SSML to pieces: a small reader, in one pass and without recursion, that keeps what speech needs.
#include "ssml.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "phonemes.h"
#include "utf8.h"

namespace voxcat {

namespace {

bool estEspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

bool debutDeNom(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool suiteDeNom(char c) { return debutDeNom(c) || estChiffre(c) || c == '-' || c == '.'; }

std::string_view sansEspaces(std::string_view s) {
    while (!s.empty() && estEspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && estEspace(s.back())) s.remove_suffix(1);
    return s;
}

std::string minuscules(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// A decimal number at the head of s ([+-]digits[.digits][e[+-]digits]),
// read by hand: strtod follows the locale, which a Qt program sets. Huge
// exponents give infinity, which callers bound. The rest of s is left in s.
bool lireNombre(std::string_view& s, double& x) {
    std::size_t i = 0;
    const bool negatif = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    double mantisse = 0;
    long exposant = 0;
    int significatifs = 0;
    bool chiffre = false;
    for (; i < s.size() && estChiffre(s[i]); ++i, chiffre = true) {
        if (significatifs < 17) {
            mantisse = mantisse * 10 + (s[i] - '0');
            if (mantisse > 0) ++significatifs;
        } else {
            ++exposant;
        }
    }
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && estChiffre(s[i]); ++i, chiffre = true) {
            if (significatifs < 17) {
                mantisse = mantisse * 10 + (s[i] - '0');
                if (mantisse > 0) ++significatifs;
                --exposant;
            }
        }
    }
    if (!chiffre) return false;
    if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E') &&
        (estChiffre(s[i + 1]) || ((s[i + 1] == '+' || s[i + 1] == '-') && i + 2 < s.size() && estChiffre(s[i + 2])))) {
        ++i;
        const bool moins = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        long e = 0;
        for (; i < s.size() && estChiffre(s[i]); ++i) e = std::min(e * 10 + (s[i] - '0'), 100000L);
        exposant += moins ? -e : e;
    }
    exposant = std::clamp(exposant, -400L, 400L);
    x = mantisse == 0 ? 0 : mantisse * std::pow(10.0, static_cast<double>(exposant));
    if (negatif) x = -x;
    s.remove_prefix(i);
    return true;
}

// The factors a prosody may reach: beyond them a voice no longer speaks.
constexpr double vitesseMin = 0.25, vitesseMax = 4, hauteurMin = 0.25, hauteurMax = 4, volumeMax = 4;

double demiTons(double n) { return std::pow(2.0, n / 12); }

enum class Grandeur { vitesse, hauteur, volume };

// One value of <prosody>'s rate, pitch or volume, given the value in force
// around it: named values and bare percentages are on the caller's
// setting, signed ones (+20%, -2st, +3dB, +10Hz) on the value in force.
bool valeurProsodie(Grandeur g, std::string_view v, double autour, double& x) {
    v = sansEspaces(v);
    static const std::map<std::string_view, double> vitesses = {
        {"x-slow", 0.5}, {"slow", 0.75}, {"medium", 1}, {"fast", 1.5}, {"x-fast", 2}, {"default", 1}};
    static const std::map<std::string_view, double> hauteurs = {
        {"x-low", demiTons(-6)}, {"low", demiTons(-3)}, {"medium", 1},
        {"high", demiTons(3)},   {"x-high", demiTons(6)}, {"default", 1}};
    static const std::map<std::string_view, double> volumes = {{"silent", 0},   {"x-soft", 0.25}, {"soft", 0.5},
                                                               {"medium", 1},   {"loud", 1.41},   {"x-loud", 2},
                                                               {"default", 1}};
    const auto& noms = g == Grandeur::vitesse ? vitesses : g == Grandeur::hauteur ? hauteurs : volumes;
    if (auto it = noms.find(v); it != noms.end()) {
        x = it->second;
        return true;
    }
    const bool signe = !v.empty() && (v[0] == '+' || v[0] == '-');
    double n = 0;
    if (!lireNombre(v, n) || !std::isfinite(n)) return false;
    const std::string_view unite = sansEspaces(v);
    if (unite == "%") {
        x = signe ? autour * (1 + n / 100) : n / 100;
    } else if (unite == "st" && g == Grandeur::hauteur) {
        x = autour * demiTons(std::clamp(n, -48.0, 48.0));
    } else if (unite == "Hz" && g == Grandeur::hauteur) {
        x = signe ? autour * (hauteurDeReference + n) / hauteurDeReference : n / hauteurDeReference;
    } else if (unite == "dB" && g == Grandeur::volume) {
        x = autour * std::pow(10.0, std::clamp(n, -200.0, 200.0) / 20);
    } else if (unite.empty() && g == Grandeur::vitesse && !signe) {
        x = n;  // a multiplier of the caller's rate
    } else if (unite.empty() && g == Grandeur::volume) {
        x = signe ? autour + n / 100 : n / 100;  // 0 to 100, 100 the caller's volume
    } else {
        return false;
    }
    if (!std::isfinite(x)) x = n < 0 ? 0 : volumeMax;
    switch (g) {
    case Grandeur::vitesse: x = std::clamp(x, vitesseMin, vitesseMax); break;
    case Grandeur::hauteur: x = std::clamp(x, hauteurMin, hauteurMax); break;
    case Grandeur::volume: x = std::clamp(x, 0.0, volumeMax); break;
    }
    return true;
}

// IPA as French is written in it, to libespeak-ng's names (voix/sons.txt).
// Stress goes onto the vowel that follows it, as libespeak-ng writes it;
// length, syllable and tie marks say nothing. False at a symbol it does not
// know, named in inconnu.
bool ipaVersEspeak(std::string_view ipa, std::string& noms, std::string& inconnu) {
    static const std::map<std::uint32_t, std::string_view> voyelles = {
        {'a', "a"},    {0x251, "a"}, {0x250, "a"}, {0xE6, "a"},  {'e', "e"},   {0x25B, "E"},  {'i', "i"},
        {0x26A, "i"},  {'o', "o"},   {0x254, "O"}, {'u', "u"},   {0x28A, "u"}, {'y', "y"},    {0x28F, "y"},
        {0xF8, "Y"},   {0x153, "W"}, {0x276, "W"}, {0x259, "@"}, {0x25C, "@"}, {0x28C, "W"}};
    static const std::map<std::uint32_t, std::string_view> nasales = {
        {'a', "A~"}, {0x251, "A~"}, {'o', "O~"}, {0x254, "O~"}, {'e', "E~"}, {0x25B, "E~"}, {0x153, "W~"}, {0xF8, "W~"}};
    static const std::map<std::uint32_t, std::string_view> consonnes = {
        {'p', "p"},   {'b', "b"},    {'t', "t"},   {'d', "d"},   {'k', "k"},   {'g', "g"},   {0x261, "g"},
        {'f', "f"},   {'v', "v"},    {'s', "s"},   {'z', "z"},   {0x283, "S"}, {0x292, "Z"}, {'m', "m"},
        {'n', "n"},   {0x272, "n^"}, {0x14B, "N"}, {'l', "l"},   {0x281, "r"}, {'r', "r"},   {0x280, "r"},
        {0x27E, "r"}, {0x279, "r"},  {0x3C7, "r"}, {'j', "j"},   {'w', "w"},   {0x265, "y"}, {'h', ""},
        {0x294, ""}};
    bool accent = false;
    for (std::size_t i = 0; i < ipa.size();) {
        // One code point; a byte that starts none is taken alone and is unknown.
        const unsigned char c = static_cast<unsigned char>(ipa[i]);
        const std::size_t l = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        std::uint32_t cp = l == 1 ? c : c & (0x3F >> (l - 1));
        bool valide = i + l <= ipa.size();
        for (std::size_t k = 1; valide && k < l; ++k) {
            const unsigned char s = static_cast<unsigned char>(ipa[i + k]);
            valide = (s & 0xC0) == 0x80;
            cp = (cp << 6) | (s & 0x3F);
        }
        const std::string_view symbole = ipa.substr(i, valide ? l : 1);
        i += valide ? l : 1;
        if (!valide || (l > 1 && cp < 0x80)) {
            inconnu = std::string(symbole);
            return false;
        }
        // A combining tilde makes the vowel before it nasal.
        const bool nasal = ipa.compare(i, 2, "\xCC\x83") == 0;
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r') {
            if (!noms.empty() && noms.back() != ' ') noms += ' ';
        } else if (cp == 0x2C8 || cp == '\'') {
            accent = true;
        } else if (cp == 0x2CC || cp == 0x2D0 || cp == 0x2D1 || cp == ':' || cp == '.' || cp == 0x203F ||
                   (cp >= 0x300 && cp <= 0x36F)) {
            // secondary stress, length, syllables, liaison, ties and diacritics
        } else if (auto v = voyelles.find(cp); v != voyelles.end()) {
            std::string_view nom = v->second;
            if (nasal) {
                auto n = nasales.find(cp);
                if (n == nasales.end()) {
                    inconnu = std::string(ipa.substr(i - l, l + 2));
                    return false;
                }
                nom = n->second;
                i += 2;
            }
            if (accent) noms += '\'';
            noms += nom;
            accent = false;
        } else if (auto k = consonnes.find(cp); k != consonnes.end()) {
            noms += k->second;
        } else {
            inconnu = std::string(symbole);
            return false;
        }
    }
    while (!noms.empty() && noms.back() == ' ') noms.pop_back();
    return true;
}

// Digits in pairs from the end, as French says a phone number: "0612345678"
// is "06 12 34 56 78"; an odd one out leads.
std::string parPaires(std::string_view chiffres) {
    std::string r;
    for (std::size_t i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 2 == 0) r += ' ';
        r += chiffres[i];
    }
    return r;
}

bool toutChiffres(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), estChiffre);
}

std::string sansZeros(std::string_view s) {
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    return std::string(s);
}

bool feminin(const std::string& format, const std::string& detail) {
    for (const std::string& f : {format, detail})
        if (f == "f" || f == "feminine" || f == "feminin" || f == "f\xC3\xA9minin") return true;
    return false;
}

std::string ordinal(std::string_view t, bool fem) {
    if (!toutChiffres(t) || t.size() > 30) return std::string(t);
    const std::string n = sansZeros(t);
    return n == "1" ? (fem ? "1re" : "1er") : n + "e";
}

std::string unParUn(std::string_view t) {
    std::string r;
    for (char c : t) {
        if (estChiffre(c) && !r.empty() && estChiffre(r.back())) r += ' ';
        r += c;
    }
    return r;
}

// A date in the order its format gives (d, m, y), as French writes it:
// "3 janvier 2027", "1er mars"; anything else as it stands.
std::string date(std::string_view t, const std::string& format) {
    static const char* const mois[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                       "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    std::vector<std::string_view> champs;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        while (j < t.size() && estChiffre(t[j])) ++j;
        if (j == i || j - i > 9) return std::string(t);
        champs.push_back(t.substr(i, j - i));
        i = j;
        if (i < t.size()) {
            if (t[i] != '/' && t[i] != '-' && t[i] != '.' && t[i] != ' ') return std::string(t);
            if (++i == t.size()) return std::string(t);
        }
    }
    if (format.empty() || format.size() != champs.size() || format.size() > 3) return std::string(t);
    long jour = 0, mo = 0;
    std::string annee;
    for (std::size_t k = 0; k < format.size(); ++k) {
        const char f = format[k];
        if (format.find(f) != k) return std::string(t);
        const long v = std::stol(std::string(champs[k]));
        if (f == 'd') jour = v;
        else if (f == 'm') mo = v;
        else if (f == 'y') annee = sansZeros(champs[k]);
        else return std::string(t);
    }
    const bool aJour = format.find('d') != std::string::npos, aMois = format.find('m') != std::string::npos;
    static const int jours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if ((aMois && (mo < 1 || mo > 12)) || (aJour && (jour < 1 || jour > (aMois ? jours[mo - 1] : 31))))
        return std::string(t);
    std::string r;
    if (aJour) r = jour == 1 ? "1er" : std::to_string(jour);
    if (aMois) r += (r.empty() ? "" : " ") + std::string(mois[mo - 1]);
    if (!annee.empty()) r += (r.empty() ? "" : " ") + annee;
    return r;
}

// A time of day, "14:30", "2:30 pm", "8.15": as French writes it, "14h30".
std::string heure(std::string_view t) {
    std::string_view s = t;
    bool pm = false, am = false;
    const std::string bas = minuscules(s);
    for (const char* suffixe : {"p.m.", "pm", "a.m.", "am"}) {
        const std::size_t l = std::char_traits<char>::length(suffixe);
        if (bas.size() > l && bas.compare(bas.size() - l, l, suffixe) == 0) {
            (suffixe[0] == 'p' ? pm : am) = true;
            s = sansEspaces(s.substr(0, s.size() - l));
            break;
        }
    }
    long champs[3] = {0, 0, 0};
    int n = 0;
    for (std::size_t i = 0; i < s.size() && n < 3;) {
        std::size_t j = i;
        while (j < s.size() && estChiffre(s[j])) ++j;
        if (j == i || j - i > 2) return std::string(t);
        champs[n++] = std::stol(std::string(s.substr(i, j - i)));
        i = j;
        if (i < s.size()) {
            if ((s[i] != ':' && s[i] != '.' && s[i] != 'h') || n == 3 || ++i == s.size()) return std::string(t);
        }
    }
    if (n == 0) return std::string(t);
    long h = champs[0];
    if (am || pm) {
        if (h < 1 || h > 12) return std::string(t);
        if (pm && h < 12) h += 12;
        if (am && h == 12) h = 0;
    }
    if (h > 24 || champs[1] > 59 || champs[2] > 59) return std::string(t);
    std::string r = std::to_string(h) + "h";
    if (champs[1] > 0) r += (champs[1] < 10 ? "0" : "") + std::to_string(champs[1]);
    if (champs[2] > 0) r += " et " + std::to_string(champs[2]) + (champs[2] == 1 ? " seconde" : " secondes");
    return r;
}

// A phone number in pairs, "+33 6 12 34 56 78" for an international French one.
std::string telephone(std::string_view t) {
    std::string chiffres;
    bool plus = false;
    for (char c : t) {
        if (estChiffre(c)) chiffres += c;
        else if (c == '+' && chiffres.empty() && !plus) plus = true;
        else if (!estEspace(c) && c != '.' && c != '-' && c != '(' && c != ')') return std::string(t);
    }
    if (chiffres.empty()) return std::string(t);
    if (plus && chiffres.compare(0, 2, "33") == 0) {
        std::string reste = chiffres.substr(2);
        if (reste.size() == 10 && reste[0] == '0') reste.erase(0, 1);  // +33 (0)6...
        if (reste.size() == 9) return "+33 " + reste.substr(0, 1) + " " + parPaires(reste.substr(1));
    }
    return (plus ? "+" : "") + parPaires(chiffres);
}

// A name or a value as a message quotes it: its first 40 bytes, whole characters.
std::string cite(std::string_view s) {
    if (s.size() <= 40) return std::string(s);
    std::size_t l = 40;
    while (l > 0 && (static_cast<unsigned char>(s[l]) & 0xC0) == 0x80) --l;
    return std::string(s.substr(0, l)) + "â¦";
}

struct Attribut {
    std::string valeur;
    std::size_t position = 0;  // of its value in the message
};

// An element open, with what closing it undoes.
struct Cadre {
    std::string nom;
    std::size_t debut = 0;  // its '<'
    double vitesse = 1, hauteur = 1, volume = 1;  // in force inside it
    bool epele = false, capture = false, muet = false, phrase = false;
};

// The text of a <say-as> that rewrites, kept until its close.
struct Capture {
    std::string texte, interpretation, format, detail;
};

class Lecteur {
public:
    Lecteur(std::string_view m, bool strict) : m_(m), strict_(strict) {}

    bool lire() {
        while (i_ < m_.size() && !echec_) {
            const std::size_t lt = m_.find_first_of("<&", i_);
            if (lt == std::string_view::npos) {
                texte(m_.substr(i_));
                break;
            }
            texte(m_.substr(i_, lt - i_));
            i_ = lt;
            if (m_[i_] == '&') {
                std::string s;
                if (const std::size_t f = lireEntite(i_, s)) {
                    i_ = f;
                    texte(s);
                } else if (!faute(i_, entiteInconnue(i_))) {
                    texte("&");
                    ++i_;
                }
            } else {
                balise();
            }
        }
        if (!echec_ && !pile_.empty()) {
            const Cadre& c = pile_.back();
            if (faute(c.debut, "<" + cite(c.nom) + "> jamais fermé")) return false;
            while (!pile_.empty()) {
                Cadre d = std::move(pile_.back());
                pile_.pop_back();
                fermer(d);
            }
        }
        return !echec_;
    }

    std::vector<Morceau> morceaux_;
    std::string erreur_, avertissement_;

private:
    std::string_view m_;
    std::size_t i_ = 0;
    const bool strict_;
    bool echec_ = false;
    int avertissements_ = 0;
    std::vector<Cadre> pile_;
    std::unordered_map<std::string, int> ouverts_;  // by name, how many are open (to close one deep at once)
    std::vector<Capture> captures_;
    int epele_ = 0, muet_ = 0;
    // Bytes read by tags that turned out malformed, each then read again as
    // text from its '<' on: bounded, so that a hostile text stays linear.
    std::size_t relus_ = 0;

    // A search for a closing string, its last answer kept: once a '"' or a
    // "-->" is found missing from a place on, it is never looked for again there.
    struct Recherche {
        std::string_view aiguille;
        std::size_t depuis = std::string_view::npos, trouve = std::string_view::npos;
    };
    Recherche guillemets_[2] = {{"\""}, {"'"}}, finCommentaire_{"-->"}, finCdata_{"]]>"}, finInstruction_{"?>"},
              finDeclaration_{">"};

    std::size_t chercher(Recherche& r, std::size_t depuis) {
        if (r.depuis != std::string_view::npos && depuis >= r.depuis &&
            (r.trouve == std::string_view::npos || r.trouve >= depuis))
            return r.trouve;
        r.depuis = depuis;
        r.trouve = m_.find(r.aiguille, depuis);
        return r.trouve;
    }

    std::string ouEst(std::size_t position) const {
        std::size_t ligne = 1, colonne = 1;
        for (std::size_t k = 0; k < position && k < m_.size(); ++k) {
            if (m_[k] == '\n') {
                ++ligne;
                colonne = 1;
            } else if ((static_cast<unsigned char>(m_[k]) & 0xC0) != 0x80) {
                ++colonne;
            }
        }
        return "ligne " + std::to_string(ligne) + ", colonne " + std::to_string(colonne);
    }

    // A malformation: read strictly, the end of the reading (true); else a
    // line of the warning, and the caller reads on as best it can (false).
    bool faute(std::size_t position, const std::string& pourquoi) {
        if (strict_) {
            if (!echec_) erreur_ = ouEst(position) + " : " + pourquoi;
            echec_ = true;
            return true;
        }
        if (avertissements_++ < 3) {
            if (!avertissement_.empty()) avertissement_ += "; ";
            avertissement_ += pourquoi;
        }
        return false;
    }

    std::string entiteInconnue(std::size_t p) const {
        const std::size_t pv = m_.substr(p, 34).find(';');
        return pv == std::string_view::npos ? "« & » seul (écrire &amp;)"
                                            : "entité inconnue « " + std::string(m_.substr(p, pv + 1)) + " »";
    }

    void prosodieAutour(double& v, double& h, double& vol) const {
        if (pile_.empty()) {
            v = h = vol = 1;
        } else {
            v = pile_.back().vitesse;
            h = pile_.back().hauteur;
            vol = pile_.back().volume;
        }
    }

    void ajouter(Morceau m) {
        prosodieAutour(m.vitesse, m.hauteur, m.volume);
        morceaux_.push_back(std::move(m));
    }

    // Text onto what is said. Only <phoneme> gives phonemes (propre: t is
    // the reader's own): the carriers the message's own bytes make, whole or
    // joined across markup ("\xEE\x80<a/>\x80"), are made spaces.
    void texte(std::string_view t, bool propre = false) {
        if (t.empty() || muet_ > 0) return;
        if (!captures_.empty()) return ajouterTexte(captures_.back().texte, t, propre);
        Morceau m;
        m.genre = epele_ > 0 ? Morceau::epeler : Morceau::texte;
        prosodieAutour(m.vitesse, m.hauteur, m.volume);
        if (morceaux_.empty() || morceaux_.back().genre != m.genre || morceaux_.back().vitesse != m.vitesse ||
            morceaux_.back().hauteur != m.hauteur || morceaux_.back().volume != m.volume)
            morceaux_.push_back(std::move(m));
        ajouterTexte(morceaux_.back().contenu, t, propre);
    }

    static void ajouterTexte(std::string& s, std::string_view t, bool propre) {
        const std::size_t avant = s.size();
        s.append(t);
        // A carrier is 3 bytes: one that starts in the last 2 bytes before t
        // runs into it; the reader's own never ends in its first two bytes.
        const std::size_t fin = propre ? avant : s.size();
        for (std::size_t k = avant < 2 ? 0 : avant - 2; k < fin && k + 2 < s.size(); ++k) {
            if (s[k] != '\xEE') continue;
            const std::string_view trois = std::string_view(s).substr(k, 3);
            if (trois == debutPhonemes || trois == finPhonemes) s.replace(k, 3, 3, ' ');
        }
    }

    // At p, '&': a reference decoded onto s, and the offset after it; 0 for none.
    std::size_t lireEntite(std::size_t p, std::string& s) const {
        static const std::map<std::string_view, char> noms = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        const std::size_t pv = m_.substr(p, 34).find(';');
        if (pv == std::string_view::npos) return 0;
        const std::string_view nom = m_.substr(p + 1, pv - 1);
        if (auto it = noms.find(nom); it != noms.end()) {
            s += it->second;
            return p + pv + 1;
        }
        if (nom.size() < 2 || nom[0] != '#') return 0;
        const bool hexa = nom[1] == 'x' || nom[1] == 'X';
        const std::string_view chiffres = nom.substr(hexa ? 2 : 1);
        if (chiffres.empty() || chiffres.size() > 8) return 0;
        std::uint32_t cp = 0;
        for (char c : chiffres) {
            int v;
            if (estChiffre(c)) v = c - '0';
            else if (hexa && c >= 'a' && c <= 'f') v = c - 'a' + 10;
            else if (hexa && c >= 'A' && c <= 'F') v = c - 'A' + 10;
            else return 0;
            cp = cp * (hexa ? 16 : 10) + static_cast<std::uint32_t>(v);
        }
        // XML's characters: strictly, no control character but tab and line ends.
        const bool permis = strict_ ? (cp == 0x9 || cp == 0xA || cp == 0xD || cp >= 0x20) : cp > 0;
        if (!permis || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
        // The carriers of phonemes (phonemes.h) are the reader's own: a reference to one is a space.
        ajouterUtf8(s, cp == 0xE000 || cp == 0xE001 ? ' ' : cp);
        return p + pv + 1;
    }

    // A tag that is none, its bytes up to `jusqua` read: its '<' is text.
    void litteral(std::size_t jusqua) {
        relus_ += jusqua - i_;
        if (relus_ > 4 * m_.size() + 4096 && jusqua > i_ + 1) {
            // Past the bound, what a malformed tag covered is text at once.
            texte(m_.substr(i_, jusqua - i_));
            i_ = jusqua;
            return;
        }
        texte("<");
        ++i_;
    }

    // At '<': a tag, a comment, CDATA, a processing instruction or a
    // declaration; or, when it is none of them, a malformation.
    void balise() {
        const std::string_view reste = m_.substr(i_);
        if (reste.compare(0, 4, "<!--") == 0) return sauter(finCommentaire_, 4, "commentaire jamais fermé");
        if (reste.compare(0, 9, "<![CDATA[") == 0) {
            const std::size_t fin = chercher(finCdata_, i_ + 9);
            if (fin == std::string_view::npos) {
                if (!faute(i_, "section CDATA jamais fermée")) litteral(m_.size());
                return;
            }
            texte(m_.substr(i_ + 9, fin - i_ - 9));
            i_ = fin + 3;
            return;
        }
        if (reste.compare(0, 2, "<?") == 0) return sauter(finInstruction_, 2, "instruction jamais fermée");
        if (reste.compare(0, 9, "<!DOCTYPE") == 0) return sauterDoctype();
        if (reste.compare(0, 2, "<!") == 0) {
            if (!faute(i_, "déclaration refusée : aucune entité n'est définie ni lue"))
                sauter(finDeclaration_, 2, "déclaration jamais fermée");
            return;
        }

        const std::size_t debut = i_;
        std::size_t j = i_ + 1;
        const bool fermante = j < m_.size() && m_[j] == '/';
        if (fermante) ++j;
        if (j >= m_.size() || !debutDeNom(m_[j])) {
            if (!faute(i_, "« < » hors d'une balise (écrire &lt;)")) litteral(j);
            return;
        }
        const std::size_t debutNom = j;
        while (j < m_.size() && suiteDeNom(m_[j])) ++j;
        std::string nom(m_.substr(debutNom, j - debutNom));
        if (const std::size_t deuxPoints = nom.rfind(':'); deuxPoints != std::string::npos)
            nom.erase(0, deuxPoints + 1);  // ssml:mark is a mark

        std::map<std::string, Attribut> attributs;
        bool vide = false;
        const auto malFormee = [&](std::size_t ou, std::size_t jusqua, const std::string& pourquoi) {
            if (!faute(ou, pourquoi)) litteral(jusqua);
        };
        for (;;) {
            const std::size_t avant = j;
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size()) return malFormee(debut, j, "balise <" + cite(nom) + "> jamais fermée");
            if (m_[j] == '>') {
                ++j;
                break;
            }
            if (m_[j] == '/' && !fermante && j + 1 < m_.size() && m_[j + 1] == '>') {
                vide = true;
                j += 2;
                break;
            }
            if (fermante) return malFormee(j, j, "balise fermante </" + cite(nom) + "> mal formée");
            if (!debutDeNom(m_[j])) return malFormee(j, j, "attribut mal formé dans <" + cite(nom) + ">");
            if (j == avant) return malFormee(j, j, "attribut sans espace devant dans <" + cite(nom) + ">");
            const std::size_t a = j;
            while (j < m_.size() && suiteDeNom(m_[j])) ++j;
            const std::string attribut(m_.substr(a, j - a));
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size() || m_[j] != '=') return malFormee(a, j, "attribut « " + cite(attribut) + " » sans valeur");
            ++j;
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size() || (m_[j] != '"' && m_[j] != '\''))
                return malFormee(j, j, "valeur de « " + cite(attribut) + " » sans guillemets");
            const char guillemet = m_[j++];
            const std::size_t fin = chercher(guillemets_[guillemet == '"' ? 0 : 1], j);
            if (fin == std::string_view::npos)
                return malFormee(j - 1, m_.size(), "valeur de « " + cite(attribut) + " » jamais fermée");
            if (strict_) {
                if (const std::size_t lt = m_.substr(j, fin - j).find('<'); lt != std::string_view::npos)
                    return malFormee(j + lt, j, "« < » dans la valeur de « " + cite(attribut) + " » (écrire &lt;)");
                if (attributs.count(attribut)) return malFormee(a, j, "attribut « " + cite(attribut) + " » répété");
            }
            Attribut& v = attributs[attribut];
            v.valeur.clear();
            v.position = j;
            const std::string_view brute = m_.substr(j, fin - j);
            for (std::size_t k = 0; k < brute.size();) {
                std::string reference;
                if (brute[k] != '&') {
                    const std::size_t e = std::min(brute.find('&', k), brute.size());
                    v.valeur.append(brute.substr(k, e - k));
                    k = e;
                } else if (const std::size_t f = lireEntite(j + k, reference); f && f <= fin) {
                    v.valeur += reference;
                    k = f - j;
                } else {
                    if (faute(j + k, entiteInconnue(j + k))) return;
                    v.valeur += '&';
                    ++k;
                }
            }
            j = fin + 1;
        }
        i_ = j;
        if (fermante) fermeture(nom, debut);
        else ouverture(std::move(nom), debut, vide, attributs);
    }

    void sauter(Recherche& fin, std::size_t debut, const char* pourquoi) {
        const std::size_t f = chercher(fin, i_ + debut);
        if (f == std::string_view::npos) {
            if (!faute(i_, pourquoi)) litteral(i_ + 1);
            return;
        }
        i_ = f + fin.aiguille.size();
    }

    // A DOCTYPE: skipped up to its '>', its quoted strings whole; its DTD
    // is never read. An internal subset, where entities would be declared,
    // is refused read strictly, skipped whole (comments too) otherwise.
    void sauterDoctype() {
        std::size_t j = i_ + 9;
        int crochets = 0;
        while (j < m_.size()) {
            const char c = m_[j];
            if (c == '"' || c == '\'') {
                const std::size_t f = m_.find(c, j + 1);
                if (f == std::string_view::npos) break;
                j = f + 1;
            } else if (crochets > 0 && m_.compare(j, 4, "<!--") == 0) {
                const std::size_t f = m_.find("-->", j + 4);
                if (f == std::string_view::npos) break;
                j = f + 3;
            } else {
                if (c == '[') {
                    if (crochets++ == 0 && faute(j, "déclarations d'un DOCTYPE refusées : aucune entité n'est "
                                                    "définie ni lue"))
                        return;
                } else if (c == ']' && crochets > 0) {
                    --crochets;
                } else if (c == '>' && crochets == 0) {
                    i_ = j + 1;
                    return;
                }
                ++j;
            }
        }
        faute(i_, "DOCTYPE jamais fermé : la suite est sautée");
        i_ = m_.size();
    }

    const Attribut* attribut(const std::map<std::string, Attribut>& a, const char* nom) const {
        auto it = a.find(nom);
        return it == a.end() ? nullptr : &it->second;
    }

    void ouverture(std::string nom, std::size_t debut, bool vide, const std::map<std::string, Attribut>& a) {
        Cadre c;
        c.nom = std::move(nom);
        c.debut = debut;
        prosodieAutour(c.vitesse, c.hauteur, c.volume);
        const std::string& n = c.nom;
        if (n == "p" || n == "s") {
            finDePhrase();
            c.phrase = true;
        } else if (n == "break") {
            pause(a);
        } else if (n == "mark") {
            const Attribut* nomMarque = attribut(a, "name");
            if (!nomMarque) {
                if (faute(debut, "<mark> sans nom")) return;
            } else {
                Morceau m;
                m.genre = Morceau::marque;
                m.contenu = nomMarque->valeur;
                ajouter(std::move(m));
            }
        } else if (n == "prosody") {
            const struct {
                const char* nom;
                Grandeur g;
                double* x;
            } grandeurs[] = {{"rate", Grandeur::vitesse, &c.vitesse},
                             {"pitch", Grandeur::hauteur, &c.hauteur},
                             {"volume", Grandeur::volume, &c.volume}};
            for (const auto& g : grandeurs) {
                const Attribut* v = attribut(a, g.nom);
                if (v && !valeurProsodie(g.g, v->valeur, *g.x, *g.x) &&
                    faute(v->position, std::string(g.nom) + " illisible : « " + cite(v->valeur) + " »"))
                    return;
            }
        } else if (n == "emphasis") {
            // As a speaker stresses a word: slower, higher, louder; reduced the other way.
            static const std::map<std::string_view, std::array<double, 3>> niveaux = {
                {"strong", {0.85, demiTons(2), 1.4}},
                {"moderate", {0.93, demiTons(1), 1.2}},
                {"none", {1, 1, 1}},
                {"reduced", {1.1, demiTons(-1), 0.7}}};
            const Attribut* niveau = attribut(a, "level");
            auto it = niveaux.find(niveau ? std::string_view(niveau->valeur) : "moderate");
            if (it == niveaux.end()) {
                if (faute(niveau->position, "level illisible : « " + cite(niveau->valeur) + " »")) return;
            } else {
                c.vitesse = std::clamp(c.vitesse * it->second[0], vitesseMin, vitesseMax);
                c.hauteur = std::clamp(c.hauteur * it->second[1], hauteurMin, hauteurMax);
                c.volume = std::clamp(c.volume * it->second[2], 0.0, volumeMax);
            }
        } else if (n == "say-as") {
            const Attribut* i = attribut(a, "interpret-as");
            const std::string interpretation = i ? minuscules(sansEspaces(i->valeur)) : "";
            if (interpretation == "characters" || interpretation == "spell-out" || interpretation == "letters" ||
                interpretation == "verbatim") {
                c.epele = true;
                ++epele_;
            } else if ((interpretation == "cardinal" || interpretation == "number" || interpretation == "ordinal" ||
                        interpretation == "digits" || interpretation == "date" || interpretation == "time" ||
                        interpretation == "telephone") &&
                       captures_.empty()) {
                // One inside another is its content: each byte is rewritten once.
                const Attribut* f = attribut(a, "format");
                const Attribut* d = attribut(a, "detail");
                c.capture = true;
                captures_.push_back({{}, interpretation, f ? minuscules(sansEspaces(f->valeur)) : "",
                                     d ? minuscules(sansEspaces(d->valeur)) : ""});
            }
        } else if (n == "sub") {
            const Attribut* alias = attribut(a, "alias");
            if (!alias) {
                if (faute(debut, "<sub> sans alias")) return;
            } else {
                texte(alias->valeur);
                c.muet = true;
            }
        } else if (n == "phoneme") {
            c.muet = phoneme(a, debut);
            if (echec_) return;
        } else if (n == "desc" || n == "metadata" || n == "lexicon") {
            c.muet = true;  // about the speech, not to be said
        }
        if (c.muet) ++muet_;
        if (vide) {
            fermer(c);
        } else {
            ++ouverts_[c.nom];
            pile_.push_back(std::move(c));
        }
    }

    // <phoneme>: its phonemes into the text, true; false where it has none
    // to give, and its content is read.
    bool phoneme(const std::map<std::string, Attribut>& a, std::size_t debut) {
        if (epele_ > 0) return false;  // spelled out, letter by letter
        const Attribut* ph = attribut(a, "ph");
        const Attribut* alphabet = attribut(a, "alphabet");
        const std::string nomAlphabet = alphabet ? minuscules(sansEspaces(alphabet->valeur)) : "ipa";
        if (!ph || sansEspaces(ph->valeur).empty()) {
            faute(debut, "<phoneme> sans ph");
            return false;
        }
        std::string noms;
        if (nomAlphabet == "x-espeak" || nomAlphabet == "espeak") {
            noms = ph->valeur;
        } else if (nomAlphabet == "ipa") {
            std::string inconnu;
            if (!ipaVersEspeak(ph->valeur, noms, inconnu)) {
                faute(ph->position, "symbole API inconnu « " + inconnu + " » dans ph");
                return false;
            }
        } else {
            faute(alphabet->position, "alphabet inconnu « " + cite(alphabet->valeur) + " »");
            return false;
        }
        texte(phonemesDansLeTexte(noms), true);
        return true;
    }

    void fermeture(const std::string& nom, std::size_t debut) {
        if (strict_) {
            if (pile_.empty()) {
                faute(debut, "</" + cite(nom) + "> sans balise ouvrante");
            } else if (pile_.back().nom != nom) {
                faute(debut, "</" + cite(nom) + "> ne ferme pas <" + cite(pile_.back().nom) + ">, ouvert " +
                                 ouEst(pile_.back().debut));
            }
            if (echec_) return;
        }
        auto ouvert = ouverts_.find(nom);
        if (ouvert == ouverts_.end() || ouvert->second == 0) {
            faute(debut, "</" + cite(nom) + "> sans balise ouvrante");
            return;
        }
        if (pile_.back().nom != nom) faute(debut, "</" + cite(nom) + "> ferme d'autres balises avec <" + cite(nom) + ">");
        for (;;) {
            Cadre c = std::move(pile_.back());
            pile_.pop_back();
            --ouverts_[c.nom];
            fermer(c);
            if (c.nom == nom) break;
        }
    }

    // What an element's close undoes and says.
    void fermer(const Cadre& c) {
        if (c.muet) --muet_;
        if (c.epele) --epele_;
        if (c.phrase) finDePhrase();
        if (c.capture) {
            Capture k = std::move(captures_.back());
            captures_.pop_back();
            texte(recrire(k), true);
        }
    }

    static std::string recrire(const Capture& k) {
        // Blanks around the content stay: they part it from its neighbours.
        const std::string_view t = k.texte;
        const std::size_t d = t.find_first_not_of(" \t\r\n");
        if (d == std::string_view::npos) return k.texte;
        const std::size_t f = t.find_last_not_of(" \t\r\n") + 1;
        const std::string_view coeur = t.substr(d, f - d);
        std::string r;
        if (k.interpretation == "ordinal") r = ordinal(coeur, feminin(k.format, k.detail));
        else if (k.interpretation == "digits") r = unParUn(coeur);
        else if (k.interpretation == "date") r = date(coeur, k.format);
        else if (k.interpretation == "time") r = heure(coeur);
        else if (k.interpretation == "telephone") r = telephone(coeur);
        else r = std::string(coeur);  // cardinal: as the normalisation reads numbers
        return std::string(t.substr(0, d)) + r + std::string(t.substr(f));
    }

    // A paragraph or a sentence ends: with the pause of a full stop, unless
    // its text closed with one of its own.
    void finDePhrase() {
        if (!captures_.empty() || morceaux_.empty() || morceaux_.back().genre == Morceau::silence ||
            morceaux_.back().genre == Morceau::marque)
            return;
        const std::string& t = morceaux_.back().contenu;
        const std::size_t fin = t.find_last_not_of(" \t\r\n");
        if (fin == std::string::npos) return;
        const bool close = t[fin] == '.' || t[fin] == '!' || t[fin] == '?' ||
                           (fin >= 2 && t.compare(fin - 2, 3, "\xE2\x80\xA6") == 0);
        Morceau m;
        m.genre = Morceau::silence;
        m.millisecondes = close ? 0 : 400;
        ajouter(std::move(m));
    }

    void pause(const std::map<std::string, Attribut>& a) {
        static const std::map<std::string_view, int> forces = {{"none", 0},     {"x-weak", 100}, {"weak", 250},
                                                               {"medium", 400}, {"strong", 700}, {"x-strong", 1000}};
        int ms = 400;
        if (const Attribut* f = attribut(a, "strength")) {
            if (auto it = forces.find(sansEspaces(f->valeur)); it != forces.end())
                ms = it->second;
            else if (faute(f->position, "strength illisible : « " + cite(f->valeur) + " »"))
                return;
        }
        if (const Attribut* t = attribut(a, "time")) {
            std::string_view v = sansEspaces(t->valeur);
            double x = 0;
            const bool nombre = lireNombre(v, x);
            v = sansEspaces(v);
            if (!nombre || std::isnan(x) || x < 0 || (v != "ms" && v != "s")) {
                if (faute(t->position, "time illisible : « " + cite(t->valeur) + " »")) return;
            } else {
                const double enMs = v == "s" ? x * 1000 : x;
                ms = enMs > silenceMaximal ? silenceMaximal : static_cast<int>(std::lround(enMs));
            }
        }
        if (ms > 0) {
            Morceau m;
            m.genre = Morceau::silence;
            m.millisecondes = ms;
            ajouter(std::move(m));
        }
    }
};

}  // namespace

std::vector<Morceau> lireSsml(std::string_view message, std::string& avertissement) {
    Lecteur l(message, false);
    l.lire();
    avertissement = std::move(l.avertissement_);
    return std::move(l.morceaux_);
}

bool lireSsmlStrict(std::string_view document, std::vector<Morceau>& morceaux, std::string& erreur) {
    Lecteur l(document, true);
    morceaux.clear();
    erreur.clear();
    if (!l.lire()) {
        erreur = std::move(l.erreur_);
        return false;
    }
    morceaux = std::move(l.morceaux_);
    return true;
}

}  // namespace voxcat
