// SPDX-License-Identifier: GPL-3.0-or-later
// French text to finished speech: respelling, rendering in memory, the prosody stage.
#include "diretexte.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "base.h"
#include "phonemes.h"
#include "epeler.h"
#include "marques.h"
#include "phrases.h"
#include "prosodie.h"
#include "psola.h"
#include "reechantillonnage.h"
#include "selection.h"

namespace voxcat {

namespace {

constexpr double taux = 44100;

bool estPause(std::string_view mot) {
    if (mot.empty() || mot.size() % 2) return false;
    for (char c : mot)
        if (c != 'h' && c != 'H') return false;
    return true;
}

bool estLettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The marks file of each voice directory read once, again when it changes.
std::shared_ptr<const MarquesVoix> marquesDe(const std::string& dossier, std::string& erreur) {
    static std::mutex verrou;
    static std::map<std::string, std::pair<std::filesystem::file_time_type, std::shared_ptr<const MarquesVoix>>> lues;
    std::error_code ec;
    const auto quand = std::filesystem::last_write_time(dossier + "/marques.txt", ec);
    std::lock_guard<std::mutex> garde(verrou);
    auto it = lues.find(dossier);
    if (it != lues.end() && it->second.first == quand) return it->second.second;
    auto m = std::make_shared<MarquesVoix>();
    if (!m->charger(dossier, erreur)) return nullptr;
    lues[dossier] = {quand, m};
    return m;
}

// A voice's database and what the search needs of it, read once, again when
// its index changes; the recordings' sound decoded for one text kept for the next.
struct BaseChargee {
    BaseVoix base;
    ModeleProsodie prosodie;
    Acoustique acoustique;
    std::unique_ptr<Selecteur> selecteur;
    std::unique_ptr<Enregistrements> enregistrements;
    std::vector<float> fond;  // the recordings' room tone at the units' rate, for the pauses
};

std::shared_ptr<const BaseChargee> baseDe(const std::string& dossier, std::string& erreur) {
    static std::mutex verrou;
    static std::map<std::string, std::pair<std::filesystem::file_time_type, std::shared_ptr<const BaseChargee>>> lues;
    std::error_code ec;
    const auto quand = std::filesystem::last_write_time(dossier + "/" + fichierIndex, ec);
    std::lock_guard<std::mutex> garde(verrou);
    auto it = lues.find(dossier);
    if (it != lues.end() && it->second.first == quand) return it->second.second;
    auto b = std::make_shared<BaseChargee>();
    if (!chargerBase(dossier, b->base, erreur) || !chargerProsodie(dossier, b->base, b->prosodie, erreur) ||
        !chargerAcoustique(dossier, b->base, b->acoustique, erreur))
        return nullptr;
    if (!b->base.vide()) {
        b->selecteur = std::make_unique<Selecteur>(b->base, PoidsSelection{}, &b->prosodie, &b->acoustique);
        b->enregistrements = std::make_unique<Enregistrements>(b->base);
        // The room tone where the builder found it (marques.txt), else looked for now.
        std::vector<float> fond;
        const std::shared_ptr<const MarquesVoix> marques = marquesDe(dossier, erreur);
        if (!marques) return nullptr;
        EmplacementFond ou;
        const bool connu = marques->fond(ou.enregistrement, ou.debut, ou.fin);
        if (!(connu ? lireFond(b->base, *b->enregistrements, ou, fond, erreur)
                    : fondDeSalle(*b->selecteur, *b->enregistrements, fond, erreur)) ||
            !reechantillonnerPolyphase(fond, b->base.frequence, static_cast<int>(taux), b->fond, erreur))
            return nullptr;
    }
    lues[dossier] = {quand, b};
    return b;
}

constexpr double ampleurSelection = 0.3;   // of the contour laid on speech that keeps its own melody
constexpr int pauseSansPonctuation = 150;  // ms between clauses that no mark ends
// The speaker of the database pauses for less than the punctuation's pauses
// of the units: in her recordings a comma libespeak-ng reads there holds a
// median 126 ms of quiet (102 to 174 between quartiles, under 80 at 13 % of
// them, whatever the clauses' lengths), a full stop inside a recording 225.
constexpr int pauseVirguleBase = 125, pausePointBase = 225;  // ms

// Where speech said from the recordings may start: the silence a recording
// holds before its first sound (a stop's closure, the breath before an /l/,
// 30 to 50 ms) only delays a text that opens with it, so it starts this
// much before its first sample above -46 dB, faded in over those samples.
// A text that opens on a vowel, a nasal, /l/ or a glide starts that much
// before its first sample within 20 dB of that phone's peak instead: the lip
// click and faint murmur before it (10 to 15 ms under -40 dB) are not heard,
// only waited for. Stops and fricatives keep all they hold above -46 dB:
// a voice bar or a fricative's start is part of the sound.
constexpr float seuilDebut = 0.005f;
constexpr float seuilSonante = 0.1f;  // of the first phone's peak
constexpr double margeDebut = 0.005;  // seconds

bool estSonante(const std::string& phoneme) {
    const int c = classePhoneme(phoneme);
    return c == 0 || c == 1 || c == 3 || phoneme == "l";
}

// How many samples of son to leave out before the text's first sound; its
// first phone ends at finPhone, a sonorant when sonante. The margin left
// before the sound is faded in, so that the cut is never heard.
std::size_t couperSilenceDeTete(std::vector<float>& son, std::size_t finPhone, bool sonante) {
    float seuil = seuilDebut;
    if (sonante) {
        float crete = 0;
        for (std::size_t k = 0; k < std::min(finPhone, son.size()); ++k) crete = std::max(crete, std::fabs(son[k]));
        seuil = std::max(seuil, crete * seuilSonante);
    }
    std::size_t premier = 0;
    while (premier < son.size() && std::fabs(son[premier]) <= seuil) ++premier;
    const std::size_t marge = static_cast<std::size_t>(margeDebut * taux);
    if (premier >= son.size() || premier <= marge) return 0;
    const std::size_t coupe = premier - marge;
    for (std::size_t k = 0; k < marge; ++k)
        son[coupe + k] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(k) / marge));
    return coupe;
}

// What the rendering of a spelling leaves for the stage: where its words and
// sentences lie, and the voice's period marks laid at its units' places.
struct Rendu {
    std::vector<std::int16_t> son;
    std::vector<Phrase> phrases;
    std::vector<std::size_t> marques;
    std::vector<MotPlace> mots;  // each word's start and end in son
};

// Renders paires bit by bit (a pair, a space, a word's end) with rendeur,
// which gives the samples of the whole, noting where each word, pause and
// line ends.
bool rendreEnPieces(RenduMemoire& rendeur, const MarquesVoix* mv, std::string_view paires, Rendu& r,
                    Faute& faute) {
    Phrase phrase;
    auto finirPhrase = [&] {
        if (!phrase.mots.empty()) {
            phrase.fin = phrase.mots.back();
            r.phrases.push_back(phrase);
        }
        phrase = Phrase{};
    };
    auto poserMarques = [&](char a, char b, std::size_t debut) {
        if (!mv) return;
        auto ajouter = [&](std::size_t pos) {
            if (pos < r.son.size() && (r.marques.empty() || pos > r.marques.back())) r.marques.push_back(pos);
        };
        if (const std::vector<std::uint32_t>* m = mv->unite(a, b)) {
            for (std::uint32_t p : *m) ajouter(debut + p);
            return;
        }
        // A unit the file does not know (a pause, a unit added since) is marked here, alone.
        std::vector<float> x(r.son.size() - debut);
        for (std::size_t k = 0; k < x.size(); ++k) x[k] = r.son[debut + k] / 32768.f;
        for (std::size_t p : marquerPeriodes(x.data(), x.size(), taux)) ajouter(debut + p);
    };
    std::size_t i = 0;
    while (i < paires.size()) {
        const char c = paires[i];
        if (c == ' ') {
            const std::size_t debut = r.son.size();
            if (!rendeur.rendre(" ", r.son, faute)) return false;
            poserMarques(' ', 0, debut);
            ++i;
            continue;
        }
        if (c == '\n') {
            finirPhrase();
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < paires.size() && paires[j] != ' ' && paires[j] != '\n') ++j;
        const std::string_view mot(paires.data() + i, j - i);
        if (estPause(mot)) {
            if (!rendeur.rendre(mot, r.son, faute)) return false;
            if (!phrase.virgules.empty()) phrase.virgules.back() = true;
        } else {
            if (phrase.mots.empty()) phrase.debut = r.son.size();
            const std::size_t debutMot = r.son.size();
            // Pair by pair, so that each unit's marks land where it starts.
            char attente = 0;
            for (char l : mot) {
                if (!estLettre(l)) {
                    if (!rendeur.rendre(std::string_view(&l, 1), r.son, faute)) return false;
                    continue;
                }
                if (!attente) {
                    attente = l;
                    continue;
                }
                const char deux[2] = {attente, l};
                const std::size_t debut = r.son.size();
                if (!rendeur.rendre(std::string_view(deux, 2), r.son, faute)) return false;
                poserMarques(attente, l, debut);
                attente = 0;
            }
            if (attente && !rendeur.rendre(std::string_view(&attente, 1), r.son, faute)) return false;
            r.mots.push_back({debutMot, r.son.size()});
            phrase.mots.push_back(r.son.size());
            phrase.virgules.push_back(false);
        }
        i = j;
    }
    finirPhrase();
    return true;
}

// Where each stretch between pauses sits in its sentence, for the prosody
// model: its rank, how many follow, whether a sentence ends with it, whether
// that sentence asks (the text's marks matched from the last sentence back).
std::vector<PlaceGroupe> placesDesGroupes(const std::vector<PhonemeLu>& phonemes, const std::string& texte) {
    std::vector<PlaceGroupe> places;
    std::vector<std::size_t> phrases;  // each sentence's first stretch
    std::size_t premier = 0;
    const auto finirPhrase = [&] {
        if (places.size() == premier) return;
        for (std::size_t k = premier; k < places.size(); ++k) {
            places[k].rang = static_cast<int>(k - premier);
            places[k].restants = static_cast<int>(places.size() - 1 - k);
        }
        places.back().fin = finPhrase;
        phrases.push_back(premier);
        premier = places.size();
    };
    bool dedans = false;
    for (const PhonemeLu& p : phonemes) {
        if (p.nom != nomPause) {
            if (!dedans) places.push_back({0, 0, finInterieure, false});
            dedans = true;
            continue;
        }
        dedans = false;
        if (p.pause >= pausePoint) finirPhrase();
    }
    finirPhrase();
    const std::vector<char> genres = genresDesPhrases(texte);
    for (std::size_t k = 0; k < phrases.size() && k < genres.size(); ++k) {
        if (genres[genres.size() - 1 - k] != '?') continue;
        const std::size_t d = phrases[phrases.size() - 1 - k];
        const std::size_t f = k == 0 ? places.size() : phrases[phrases.size() - k];
        for (std::size_t g = d; g < f; ++g) places[g].question = true;
    }
    return places;
}

// Samples at full scale 1 to 16 bits, rounded half away from zero as
// lround does, without its call and with no branch, in vectors: v + 0.5 is
// exact in a float under 2^22, and where the sum rounds into the next power
// of two its integer part is the same; bounded after the half step, the
// same samples as before it.
void en16Bits(const float* x, std::size_t n, std::int16_t* vers) {
    for (std::size_t k = 0; k < n; ++k) {
        float v = x[k] * 32768.0f;
        v += std::copysign(0.5f, v);
        v = v < -32768.f ? -32768.f : v;
        v = v > 32767.f ? 32767.f : v;
        vers[k] = static_cast<std::int16_t>(static_cast<std::int32_t>(v));
    }
}

// A piece of text spoken from the voice's database: its phonemes, each
// stretch between pauses chosen and joined, the pauses as silence, then
// brought to the units' rate, with its sentences and words placed. pause:
// the silence due before the piece's first word when something was said
// before it (ms), then the one its last punctuation asks for. enTete: the
// piece opens the text, which starts at its first sound. arret: a stop,
// read at each phoneme of the search, that gives the piece up.
bool rendreParSelection(const BaseChargee& b, const std::string& texte, int& pause, bool enTete, Rendu& r,
                        std::string& erreur, const std::atomic<bool>* arret) {
    std::vector<PhonemeLu> phonemes;
    if (!lirePhonemes(texte, phonemes, erreur)) return false;
    const double rapport = taux / b.base.frequence;
    const std::vector<PlaceGroupe> places = placesDesGroupes(phonemes, texte);
    std::size_t groupe = 0;
    Phrase phrase;
    std::size_t i = 0;
    while (i < phonemes.size()) {
        if (phonemes[i].nom == nomPause) {
            const int lue = phonemes[i].pause > 0 ? phonemes[i].pause : pauseSansPonctuation;
            const int ms = lue == pauseVirgule ? pauseVirguleBase : lue == pausePoint ? pausePointBase : lue;
            pause = std::max(pause, ms);
            if (!phrase.mots.empty()) {
                if (phonemes[i].pause >= pausePoint) {
                    phrase.fin = phrase.mots.back();
                    r.phrases.push_back(phrase);
                    phrase = Phrase{};
                } else if (phonemes[i].pause > 0) {
                    phrase.virgules.back() = true;
                }
            }
            ++i;
            continue;
        }
        // The pause before these words, once something is said.
        const bool premiers = enTete && r.son.empty();
        // It carries the recordings' own floor: digital silence between words is heard as a cut.
        if (pause > 0 && !premiers) {
            std::vector<float> fond;
            poserFond(b.fond, static_cast<int>(taux), static_cast<std::size_t>(pause * taux / 1000), fond);
            const std::size_t debut = r.son.size();
            r.son.resize(debut + fond.size());
            en16Bits(fond.data(), fond.size(), r.son.data() + debut);
        }
        pause = 0;
        std::size_t j = i;
        while (j < phonemes.size() && phonemes[j].nom != nomPause) ++j;
        const std::vector<PhonemeLu> suite(phonemes.begin() + static_cast<long>(i), phonemes.begin() + static_cast<long>(j));
        // Each stretch brought to the units' rate alone, so that a text said
        // in pieces gives the very samples of the text said at once.
        ParoleChoisie parole;
        const std::vector<std::int32_t> choix =
            b.selecteur->choisir(suite, groupe < places.size() ? places[groupe] : PlaceGroupe{}, arret);
        ++groupe;
        if (arret && *arret) {
            erreur = pieceArretee;
            return false;
        }
        if (!joindre(*b.selecteur, choix, *b.enregistrements, parole, erreur)) return false;
        std::vector<float> son;
        if (!reechantillonnerPolyphase(parole.son, b.base.frequence, static_cast<int>(taux), son, erreur)) return false;
        const std::size_t finPhone =
            parole.fins.empty() ? son.size() : static_cast<std::size_t>(std::lround(parole.fins[0] * rapport));
        const std::size_t coupe = premiers ? couperSilenceDeTete(son, finPhone, estSonante(suite.front().nom)) : 0;
        const std::size_t debut = r.son.size();
        r.son.resize(debut + son.size() - std::min(coupe, son.size()));
        if (son.size() > coupe) en16Bits(son.data() + coupe, son.size() - coupe, r.son.data() + debut);
        // A place in the stretch's recordings, at the units' rate, in r.son.
        const auto ici = [&](std::size_t x) {
            return static_cast<std::size_t>(std::lround(static_cast<double>(x) * rapport));
        };
        const auto place = [&](std::size_t x) {
            return std::min(r.son.size(), debut + std::max(ici(x), coupe) - coupe);
        };
        for (std::size_t m : parole.marques) {
            if (ici(m) < coupe) continue;
            const std::size_t x = place(m);
            if (x < r.son.size() && (r.marques.empty() || x > r.marques.back())) r.marques.push_back(x);
        }
        if (phrase.mots.empty()) phrase.debut = debut;
        // A word ends before each phone that starts one, and with the stretch;
        // the next one starts there.
        std::size_t debutMot = debut;
        for (std::size_t k = 1; k <= suite.size(); ++k)
            if (k == suite.size() || suite[k].debutMot) {
                const std::size_t f = k - 1 < parole.fins.size() && k < suite.size() ? place(parole.fins[k - 1]) : r.son.size();
                if (phrase.mots.empty() || f > phrase.mots.back()) {
                    phrase.mots.push_back(f);
                    phrase.virgules.push_back(false);
                    r.mots.push_back({std::min(debutMot, f), f});
                    debutMot = f;
                }
            }
        i = j;
    }
    if (!phrase.mots.empty()) {
        phrase.fin = phrase.mots.back();
        r.phrases.push_back(phrase);
    }
    return true;
}

// The kinds of sentence from a piece's punctuation, matched to its sentences
// from the last one back: a text whose clauses libespeak-ng cuts otherwise
// still ends as its last mark says.
void poserGenres(std::string_view piece, std::vector<Phrase>& phrases) {
    const std::vector<char> genres = genresDesPhrases(std::string(piece));
    for (std::size_t k = 0; k < phrases.size() && k < genres.size(); ++k) {
        const char g = genres[genres.size() - 1 - k];
        phrases[phrases.size() - 1 - k].genre = g == '?'   ? Phrase::question
                                                : g == '!' ? Phrase::exclamation
                                                : g == ',' ? Phrase::suite
                                                           : Phrase::affirmation;
    }
}

}  // namespace

bool preparerVoix(const std::string& dossier, std::string& erreur) {
    erreur.clear();
    return marquesDe(dossier, erreur) && baseDe(dossier, erreur);
}

std::vector<FinDePhrase> finsDesPhrases(const std::string& texte) {
    std::vector<FinDePhrase> genres;
    bool contenu = false;
    int lignesVides = 0;
    std::size_t i = 0;
    while (i < texte.size()) {
        const char c = texte[i];
        if (c == '.' || c == '?' || c == '!' || texte.compare(i, 3, "\xE2\x80\xA6") == 0) {
            const std::size_t fin = finDePhrase(texte, i);
            // The run of marks: a question mark anywhere in it makes a question.
            char genre = '.';
            std::size_t j = i;
            while (j < texte.size() && (texte[j] == '.' || texte[j] == '?' || texte[j] == '!' ||
                                        texte.compare(j, 3, "\xE2\x80\xA6") == 0)) {
                if (texte[j] == '?') genre = '?';
                else if (texte[j] == '!' && genre != '?') genre = '!';
                j += texte[j] == '\xE2' ? 3 : 1;
            }
            if (fin && contenu) {
                genres.push_back({fin, genre});
                contenu = false;
            }
            i = j;
            continue;
        }
        if (c == '\n') {
            if (++lignesVides >= 2 && contenu) {
                genres.push_back({i, '.'});
                contenu = false;
            }
        } else if (c != ' ' && c != '\t' && c != '\r') {
            lignesVides = 0;
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || u >= 0x80) contenu = true;
        }
        ++i;
    }
    if (contenu) {
        const std::size_t dernier = texte.find_last_not_of(" \t\r\n");
        const bool suite = dernier != std::string::npos && (texte[dernier] == ',' || texte[dernier] == ';');
        genres.push_back({texte.size(), suite ? ',' : '.'});
    }
    return genres;
}

std::vector<char> genresDesPhrases(const std::string& texte) {
    std::vector<char> genres;
    for (const FinDePhrase& f : finsDesPhrases(texte)) genres.push_back(f.genre);
    return genres;
}

bool lireMarquesVoix(const std::string& dossier, std::string& erreur) { return marquesDe(dossier, erreur) != nullptr; }

namespace {

bool estContenu(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80;
}

// Just after the first clause of texte[0, fin): its comma or semicolon
// before a blank, with words before it and after it; 0 for none. One pass,
// whatever the number of commas.
std::size_t finPremiereProposition(const std::string& texte, std::size_t fin) {
    std::size_t dernier = fin;  // the last letter or digit
    while (dernier > 0 && !estContenu(texte[dernier - 1])) --dernier;
    bool avant = false;
    for (std::size_t k = 0; k + 1 < fin && k + 1 < dernier; ++k) {
        if (estContenu(texte[k])) avant = true;
        else if (avant && (texte[k] == ',' || texte[k] == ';') && std::isspace(static_cast<unsigned char>(texte[k + 1])))
            return k + 1;
    }
    return 0;
}

}  // namespace

std::vector<std::size_t> couperTexte(const std::string& texte, std::size_t longueurMax, bool premiereProposition) {
    std::vector<std::size_t> fins;
    longueurMax = std::max<std::size_t>(longueurMax, 8);
    std::size_t debut = 0;
    auto jusqua = [&](std::size_t fin) {
        while (fin - debut > longueurMax) {
            // After the last comma in the window's second half, else the last space.
            const std::size_t bout = debut + longueurMax;
            std::size_t coupe = 0;
            for (std::size_t k = bout; k > debut + longueurMax / 2 && !coupe; --k)
                if ((texte[k - 1] == ',' || texte[k - 1] == ';') && (texte[k] == ' ' || texte[k] == '\n')) coupe = k;
            for (std::size_t k = bout; k > debut && !coupe; --k)
                if (texte[k] == ' ' || texte[k] == '\n' || texte[k] == '\t') coupe = k;
            if (!coupe) {
                coupe = bout;  // no space: at the start of a character
                while (coupe > debut + 1 && (static_cast<unsigned char>(texte[coupe]) & 0xC0) == 0x80) --coupe;
            }
            fins.push_back(coupe);
            debut = coupe;
        }
        if (fin > debut) fins.push_back(fin);
        debut = fin;
    };
    const std::vector<FinDePhrase> phrases = finsDesPhrases(texte);
    if (premiereProposition && !phrases.empty())
        if (const std::size_t k = finPremiereProposition(texte, phrases.front().fin)) jusqua(k);
    for (const FinDePhrase& f : phrases) jusqua(f.fin);
    jusqua(texte.size());
    return fins;
}

struct ParoleEnPieces::Etat {
    const VoixEnMemoire& voix;
    Reglages reglages;
    RenduMemoire rendeur;
    Prosodie stage{taux};
    std::shared_ptr<const MarquesVoix> marques;
    bool commence = false;  // the rendering's head is out
    bool suite = false;     // its head is to be left out
    bool dit = false;       // a word of the text is said
    std::string pause;      // the pause due before the next word
    std::shared_ptr<const BaseChargee> base;  // the voice's database, when it has one
    int pauseBase = 0;      // ms of silence due before the next word said from it
    const std::atomic<bool>* arret = nullptr;  // a stop that gives a piece up
    std::vector<MotPlace> mots;  // the text's words, in its samples out
    std::size_t entree = 0;      // samples of the text given to the stage

    // The words of a rendering about to go through the stage, placed where
    // the stage's speed puts them.
    void placerMots(const Rendu& r) {
        const double v = stage.vitesse();
        for (const MotPlace& m : r.mots)
            mots.push_back({static_cast<std::size_t>(static_cast<double>(entree + m.debut) / v),
                            static_cast<std::size_t>(static_cast<double>(entree + m.fin) / v)});
        entree += r.son.size();
    }

    Etat(const VoixEnMemoire& v, const Reglages& r) : voix(v), reglages(r), rendeur(v) {
        stage.setVitesse(r.vitesse);
        stage.setHauteur(r.hauteur);
        stage.setVolume(r.volume);
        stage.setMonotone(r.monotone);
        stage.setEtendue(r.etendue);
    }
};

ParoleEnPieces::ParoleEnPieces(const VoixEnMemoire& voix, const Reglages& r, bool suite,
                               const std::atomic<bool>* arret)
    : etat_(std::make_unique<Etat>(voix, r)) {
    etat_->suite = suite;
    etat_->arret = arret;
}

ParoleEnPieces::~ParoleEnPieces() = default;

bool ParoleEnPieces::dire(std::string_view piece, std::vector<std::int16_t>& sortie, std::string& erreur,
                          Faute* fauteRendu) {
    Etat& e = *etat_;
    erreur.clear();
    // A voice with a database speaks from it; one that cannot be read is refused, never half used.
    if (!e.base) {
        e.base = baseDe(e.voix.dossier(), erreur);
        if (!e.base) return false;
    }
    if (e.base->selecteur) {
        if (!e.marques) {
            e.marques = marquesDe(e.voix.dossier(), erreur);
            if (!e.marques) return false;
            // The resampler's filter already ends the band at the database's
            // Nyquist frequency: a band at or above it needs no low-pass again.
            const double bande = e.marques->bande();
            e.stage.setBande(bande < e.base->base.frequence / 2.0 ? bande : 0);
            e.stage.setGain(e.marques->gain());
            e.stage.setAmpleurContour(ampleurSelection);
        }
        Rendu r;
        if (!e.dit) e.pauseBase = 0;
        if (!rendreParSelection(*e.base, std::string(piece), e.pauseBase, !e.dit && !e.suite, r, erreur, e.arret))
            return false;
        if (e.arret && *e.arret) {  // before the stage, as costly as the search
            erreur = pieceArretee;
            return false;
        }
        e.dit = e.dit || !r.son.empty();
        poserGenres(piece, r.phrases);
        e.placerMots(r);
        e.stage.appliquerPiece(r.son, r.phrases, &r.marques, sortie);
        return true;
    }
    std::string paires, pause;
    if (!epeler(std::string(piece), paires, erreur, &pause)) return false;
    if (!paires.empty() && paires.back() == '\n') paires.pop_back();
    // Joined to the words before as the text spelled whole joins them.
    if (!paires.empty()) {
        if (e.dit) paires.insert(0, e.pause.empty() ? std::string(" ") : e.pause);
        e.dit = true;
        e.pause = pause;
    } else if (pause.size() > e.pause.size()) {
        e.pause = pause;
    }

    Faute faute;
    bool ok;
    // The rendering's own start (the rest level voxcat's buffer opens with)
    // comes with its first call, even for no text; dropped for a text that goes on.
    std::vector<std::int16_t> jete;
    const auto tete = [&](std::vector<std::int16_t>& son) {
        return e.commence || e.rendeur.rendre("", e.suite ? jete : son, faute);
    };
    if (e.stage.neutre()) {
        // Bit by bit, which gives the samples of the whole, for where its words lie.
        Rendu r;
        ok = tete(r.son) && rendreEnPieces(e.rendeur, nullptr, paires, r, faute);
        e.placerMots(r);
        sortie.insert(sortie.end(), r.son.begin(), r.son.end());
    } else {
        if (!e.marques) {
            e.marques = marquesDe(e.voix.dossier(), erreur);
            if (!e.marques) return false;
            e.stage.setBande(e.marques->bande());
            e.stage.setGain(e.marques->gain());
        }
        const MarquesVoix* mv = e.marques->vide() ? nullptr : e.marques.get();
        Rendu r;
        ok = tete(r.son) && rendreEnPieces(e.rendeur, mv, paires, r, faute);
        if (ok) {
            poserGenres(piece, r.phrases);
            e.placerMots(r);
            e.stage.appliquerPiece(r.son, r.phrases, mv ? &r.marques : nullptr, sortie);
        }
    }
    e.commence = true;
    if (ok) return true;
    if (fauteRendu) *fauteRendu = faute;
    erreur = messageFaute(faute);
    while (!erreur.empty() && erreur.back() == '\n') erreur.pop_back();
    return false;
}

bool ParoleEnPieces::aDit() const { return etat_->dit; }

const std::vector<MotPlace>& ParoleEnPieces::mots() const { return etat_->mots; }

void ParoleEnPieces::oublierMots() { etat_->mots.clear(); }

void ParoleEnPieces::finir(std::vector<std::int16_t>& sortie, bool avecPause) {
    Etat& e = *etat_;
    if (avecPause && e.dit) {
        Rendu r;
        Faute faute;
        if (e.base && e.base->selecteur) {
            // Silence, as between two stretches said from the database.
            r.son.assign(static_cast<std::size_t>(e.pauseBase * taux / 1000), 0);
            e.stage.appliquerPiece(r.son, r.phrases, &r.marques, sortie);
        } else if (!e.pause.empty() && e.stage.neutre()) {
            e.rendeur.rendre(e.pause, sortie, faute);
        } else if (!e.pause.empty() && e.marques) {
            // The pause's units, as they would open the next piece.
            const MarquesVoix* mv = e.marques->vide() ? nullptr : e.marques.get();
            if (rendreEnPieces(e.rendeur, mv, e.pause, r, faute))
                e.stage.appliquerPiece(r.son, r.phrases, mv ? &r.marques : nullptr, sortie);
        }
    }
    e.stage.finir(sortie);
    e.rendeur.recommencer();
    e.commence = e.dit = e.suite = false;
    e.pause.clear();
    e.pauseBase = 0;
    e.mots.clear();
    e.entree = 0;
}

bool direEnPieces(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r,
                  const std::function<bool(const std::vector<std::int16_t>&, double)>& recevoir,
                  std::string& erreur, Faute* faute) {
    ParoleEnPieces parole(voix, r);
    std::vector<std::int16_t> son;
    // The samples before the first word (the rendering's head), held back
    // until a word is said: a text with nothing to say gives no sound at all.
    std::vector<std::int16_t> avant;
    bool dit = false;
    std::size_t debut = 0;
    std::vector<std::size_t> fins = couperTexte(texte, longueurPiece, true);
    if (fins.empty()) fins.push_back(0);  // no text still has the rendering's head
    for (std::size_t fin : fins) {
        son.clear();
        if (!parole.dire(std::string_view(texte).substr(debut, fin - debut), son, erreur, faute)) return false;
        dit = parole.aDit();
        debut = fin;
        if (fin == texte.size()) parole.finir(son);
        if (!dit) {
            avant.insert(avant.end(), son.begin(), son.end());
            continue;
        }
        if (!avant.empty()) {
            son.insert(son.begin(), avant.begin(), avant.end());
            avant.clear();
        }
        if (!recevoir(son, texte.empty() ? 1.0 : static_cast<double>(fin) / texte.size())) return true;
    }
    if (!dit) {
        // Only blanks, punctuation or scripts the voice cannot read: an empty
        // sound would pass for speech.
        erreur = rienADire;
        return false;
    }
    return true;
}

bool direTexte(const VoixEnMemoire& voix, const std::string& texte, const Reglages& reglages,
               std::vector<std::int16_t>& sortie, std::string& erreur, Faute* faute) {
    sortie.clear();
    const bool ok = direEnPieces(
        voix, texte, reglages,
        [&](const std::vector<std::int16_t>& son, double) {
            sortie.insert(sortie.end(), son.begin(), son.end());
            return true;
        },
        erreur, faute);
    if (!ok) sortie.clear();
    return ok;
}

}  // namespace voxcat
