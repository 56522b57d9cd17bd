// SPDX-License-Identifier: GPL-3.0-or-later
// The phonemes of French text: libespeak-ng's output read once, for the units' spelling and the database alike.
#include "phonemes.h"

#include <espeak-ng/speak_lib.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "epeler.h"
#include "espeak.h"

namespace voxcat {

namespace {

// Between phoneme names in espeak_TextToPhonemes' output: a control
// character, since names such as _| use every printable sign.
constexpr char separateur = '\x1f';

const std::set<std::string>& francais() {
    static const std::set<std::string> s = {"a", "e", "E", "i", "o", "O", "u", "y", "Y", "W", "@", "A~", "O~",
                                            "E~", "W~", "j", "w", "p", "b", "t", "d", "k", "g", "f", "v", "s",
                                            "z", "S", "Z", "m", "n", "l", "r", "n^"};
    return s;
}

// English (and any other language libespeak-ng switches to) phonemes, as
// the nearest French ones; the few that French says as two sounds are two.
const std::map<std::string, std::vector<std::string>>& etrangers() {
    static const std::map<std::string, std::vector<std::string>> m = {
        {"a", {"a"}}, {"A:", {"a"}}, {"A", {"a"}}, {"A@", {"a", "r"}}, {"aa", {"a"}}, {"a#", {"a"}},
        {"aI", {"a", "j"}}, {"aI@", {"a", "j", "@"}}, {"aU", {"a", "u"}}, {"aU@", {"a", "u", "@"}}, {"@", {"@"}},
        {"@2", {"@"}}, {"@5", {"@"}}, {"3", {"@"}}, {"3:", {"W", "r"}}, {"@L", {"@", "l"}}, {"E", {"E"}},
        {"e", {"E"}}, {"e@", {"E", "r"}}, {"eI", {"E", "j"}}, {"i", {"i"}}, {"i:", {"i"}}, {"i@", {"i", "@"}},
        {"i@3", {"i", "@", "r"}}, {"I", {"i"}}, {"I#", {"i"}}, {"I2", {"i"}}, {"0", {"O"}}, {"O", {"O"}},
        {"O:", {"O"}}, {"O@", {"O", "r"}}, {"o@", {"O", "r"}}, {"oU", {"o"}}, {"OI", {"O", "j"}}, {"u", {"u"}},
        {"u:", {"u"}}, {"U", {"u"}}, {"U@", {"u", "r"}}, {"V", {"W"}}, {"T", {"s"}}, {"D", {"z"}},
        {"N", {"n", "g"}}, {"tS", {"t", "S"}}, {"dZ", {"d", "Z"}}, {"x", {"k"}}, {"h", {}}, {"?", {}},
        {"n^", {"n", "j"}}, {"R", {"r"}}, {"r-", {"r"}}, {"l/", {"l"}}, {"t#", {"t"}}, {"d#", {"d"}},
        {"z#", {"z"}}, {"w#", {"w"}},
    };
    return m;
}

bool demarrer(std::string& erreur) {
    if (demarrerEspeak() == 0) {
        erreur = "libespeak-ng ne demarre pas (espeak-ng-data est-il installe ?)";
        return false;
    }
    // Set only when another voice (a variant the aligner speaks with) took
    // its place: setting a voice again loses the previous one's buffers.
    static std::string nomFrancais;
    const espeak_VOICE* courante = espeak_GetCurrentVoice();
    if (!nomFrancais.empty() && courante && courante->name && nomFrancais == courante->name) return true;
    // By its file, lang/roa/fr: by its bare name libespeak-ng first reads
    // every voice it has, which takes longer than a sentence's speech.
    if (espeak_SetVoiceByName("roa/fr") != EE_OK && espeak_SetVoiceByName("fr") != EE_OK) {
        erreur = "libespeak-ng n'a pas de voix francaise";
        return false;
    }
    courante = espeak_GetCurrentVoice();
    nomFrancais = courante && courante->name ? courante->name : "";
    return true;
}

// The length of the pause mark at the head of a phoneme name: libespeak-ng
// glues them to the phoneme that follows ("_!u" after a comma, "_:_:b"
// after an opening quote). 0 when the name does not start with one.
std::size_t marqueDePause(const std::string& nom, std::size_t i) {
    if (i >= nom.size() || nom[i] != '_') return 0;
    std::size_t j = i + 1;
    if (j < nom.size() && std::strchr(":!|", nom[j])) ++j;
    else if (nom.compare(j, 2, "^_") == 0) j += 2;  // a switch of language
    return j - i;
}

// What one libespeak-ng name adds to the sequence, its pause marks first.
class Lecture {
public:
    explicit Lecture(std::vector<PhonemeLu>& phonemes) : phonemes_(phonemes) {}

    void nom(const std::string& n, bool etranger) {
        std::size_t i = 0;
        while (const std::size_t l = marqueDePause(n, i)) {
            const std::string marque = n.substr(i, l);
            // A break with no sound: nothing runs into the next word.
            if (marque == "_|" || marque == "_!") detache_ = true;
            else pause();
            i += l;
        }
        if (i >= n.size()) return;
        const bool accent = n.find('\'', i) != std::string::npos;
        for (const auto& f : phonemesFrancais(n.substr(i), etranger)) {
            if (f == nomPause) {
                pause();
                continue;
            }
            PhonemeLu p{f, nouveauMot_, accent};
            p.detache = nouveauMot_ && detache_;
            phonemes_.push_back(p);
            nouveauMot_ = detache_ = false;
        }
    }

    void finDeMot() { nouveauMot_ = true; }

    void pause() {
        if (!phonemes_.empty() && phonemes_.back().nom != nomPause) phonemes_.push_back({nomPause, false});
        nouveauMot_ = true;
        detache_ = true;
    }

    // The end of a clause, with the pause its punctuation asks; a clause that
    // the text's own phonemes go on (avantPhonemes) pauses only for a mark.
    void finDeProposition(int ms, bool avantPhonemes) {
        if (!avantPhonemes || ms > 0) {
            pause();
            if (!phonemes_.empty()) phonemes_.back().pause = std::max(phonemes_.back().pause, ms);
        }
        nouveauMot_ = true;
    }

private:
    std::vector<PhonemeLu>& phonemes_;
    bool nouveauMot_ = true;
    bool detache_ = false;
};

// One clause as libespeak-ng read it: its phoneme names, and where it ends in the text.
struct Proposition {
    std::string sortie;
    std::size_t fin = 0;
};

// libespeak-ng's reading of a piece of cleaned text, clause by clause. Under
// the lock: its output lives only until the next call.
void lireEspeak(const std::string& propre, std::vector<Proposition>& propositions) {
    const void* curseur = propre.c_str();
    const int mode = espeakPHONEMES_SHOW | (separateur << 8);
    while (curseur) {
        const char* sortie = espeak_TextToPhonemes(&curseur, espeakCHARS_UTF8, mode);
        const std::size_t fin =
            curseur ? static_cast<std::size_t>(static_cast<const char*>(curseur) - propre.c_str()) : propre.size();
        propositions.push_back({sortie ? sortie : "", fin});
    }
}

// What those clauses add to the sequence; no longer libespeak-ng's business.
void lireTexte(const std::string& propre, const std::vector<Proposition>& propositions, bool avantPhonemes,
               Lecture& lecture) {
    std::size_t debut = 0;  // of the clause read
    for (std::size_t k = 0; k < propositions.size(); ++k) {
        const std::size_t fin = propositions[k].fin;
        bool etranger = false;
        std::string nom;
        for (const char* c = propositions[k].sortie.c_str();; ++c) {
            if (*c == separateur || *c == ' ' || *c == '\0') {
                // (en), (fr): a switch of language, no sound.
                if (nom.size() > 2 && nom.front() == '(' && nom.back() == ')') etranger = nom != "(fr)";
                else if (!nom.empty()) lecture.nom(nom, etranger);
                nom.clear();
                if (*c == ' ') lecture.finDeMot();
                if (!*c) break;
            } else {
                nom += *c;
            }
        }
        lecture.finDeProposition(pauseApres(propre, fin, debut), avantPhonemes && k + 1 == propositions.size());
        debut = fin;
    }
}

// Phonemes written in the text: libespeak-ng's names run together, as its
// -x option prints them ("bOZ'uR"), each the longest name known.
void lireNoms(std::string_view noms, Lecture& lecture) {
    static const char* const doubles[] = {"A~", "O~", "E~", "W~", "n^", "tS", "dZ", "aI", "aU", "eI", "OI"};
    std::string accent;
    for (std::size_t i = 0; i < noms.size();) {
        const char c = noms[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            lecture.finDeMot();
            ++i;
            continue;
        }
        if (c == '\'' || c == ',') {
            accent = "'";
            ++i;
            continue;
        }
        if (c == '_') {
            lecture.pause();
            ++i;
            continue;
        }
        std::size_t l = 1;
        for (const char* d : doubles)
            if (noms.compare(i, 2, d) == 0) l = 2;
        std::string nom(noms.substr(i, l));
        i += l;
        while (i < noms.size() && (noms[i] == ':' || noms[i] == '%' || noms[i] == '=')) ++i;  // length: no other unit
        lecture.nom(accent + nom, false);
        accent.clear();
    }
}

}  // namespace

std::string phonemesDansLeTexte(std::string_view noms) {
    std::string s(debutPhonemes);
    for (char c : noms)
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) s += c;
    s += finPhonemes;
    return s;
}

std::vector<std::string> phonemesFrancais(const std::string& nomEspeak, bool etranger) {
    std::string nom;
    for (char c : nomEspeak)
        if (!std::strchr("',%=;", c)) nom += c;
    if (nom.empty()) return {};
    if (nom[0] == '_') {
        const std::size_t l = marqueDePause(nom, 0);
        std::vector<std::string> suite = phonemesFrancais(nom.substr(std::max<std::size_t>(l, 1)), etranger);
        suite.insert(suite.begin(), nomPause);
        return suite;
    }
    const auto& connus = francais();
    if (etranger) {
        auto e = etrangers().find(nom);
        if (e == etrangers().end() && nom.size() > 1 && nom.back() == ':') e = etrangers().find(nom.substr(0, nom.size() - 1));
        if (e != etrangers().end()) return e->second;
    }
    // t2, z2 (liaisons), @-, a- (reduced), Y: (long): the plain phoneme.
    for (std::string n = nom;; n.pop_back()) {
        if (connus.count(n)) return {n};
        if (n.size() < 2 || !std::strchr("-0123456789:#/", n.back())) break;
    }
    auto e = etrangers().find(nom);
    if (e != etrangers().end() && e->second.size() > 1) return e->second;
    // Anything else: its first letter when that is a French sound (A: is a,
    // I is i for want of better), else nothing.
    if (connus.count(nom.substr(0, 1))) return {nom.substr(0, 1)};
    const char minuscule = static_cast<char>(std::tolower(static_cast<unsigned char>(nom[0])));
    if (connus.count(std::string(1, minuscule))) return {std::string(1, minuscule)};
    return {};
}

int classePhoneme(const std::string& p) {
    static const std::map<std::string, int> classes = {
        {"a", 0}, {"e", 0}, {"E", 0}, {"i", 0}, {"o", 0}, {"O", 0}, {"u", 0}, {"y", 0},
        {"Y", 0}, {"W", 0}, {"@", 0}, {"A~", 0}, {"O~", 0}, {"E~", 0}, {"W~", 0},
        {"m", 1}, {"n", 1}, {"n^", 1}, {"N", 1},
        {"l", 2}, {"r", 2}, {"R", 2},
        {"j", 3}, {"w", 3}, {"H", 3},
        {"p", 4}, {"t", 4}, {"k", 4},
        {"b", 5}, {"d", 5}, {"g", 5},
        {"f", 6}, {"s", 6}, {"S", 6},
        {"v", 7}, {"z", 7}, {"Z", 7},
    };
    const auto i = classes.find(p);
    return i == classes.end() ? -1 : i->second;
}

bool lirePhonemes(const std::string& texte, std::vector<PhonemeLu>& phonemes, std::string& erreur) {
    phonemes.clear();
    erreur.clear();
    // The text's own phonemes where it gives them, libespeak-ng's reading elsewhere.
    struct Piece {
        std::string propre;  // text for libespeak-ng, cleaned
        bool avantPhonemes = false;
        std::vector<Proposition> propositions;
        std::string_view noms;  // else phonemes written in the text
        bool estNoms = false;
    };
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < texte.size()) {
        const std::size_t d = texte.find(debutPhonemes, i);
        const std::size_t f = d == std::string::npos ? d : texte.find(finPhonemes, d);
        if (f == std::string::npos) {
            pieces.push_back({nettoyer(texte.substr(i)), false, {}, {}, false});
            break;
        }
        if (d > i) pieces.push_back({nettoyer(texte.substr(i, d - i)), true, {}, {}, false});
        pieces.push_back({"", false, {}, std::string_view(texte).substr(d + debutPhonemes.size(), f - d - debutPhonemes.size()), true});
        i = f + finPhonemes.size();
    }
    {
        // libespeak-ng's reader keeps global state: one reading at a time, so
        // that texts can be rendered on several threads around it. Only the
        // reading itself: the cleaning and the mapping need no lock.
        static std::mutex verrou;
        std::lock_guard<std::mutex> garde(verrou);
        if (!demarrer(erreur)) return false;
        for (Piece& p : pieces)
            if (!p.estNoms) lireEspeak(p.propre, p.propositions);
    }
    Lecture lecture(phonemes);
    for (const Piece& p : pieces) {
        if (!p.estNoms) {
            lireTexte(p.propre, p.propositions, p.avantPhonemes, lecture);
            continue;
        }
        lecture.finDeMot();
        lireNoms(p.noms, lecture);
        lecture.finDeMot();
    }
    lecture.finDeProposition(0, false);  // the text ends a clause
    return true;
}

}  // namespace voxcat
