// SPDX-License-Identifier: GPL-3.0-or-later
// French text to finished speech: respelling, rendering in memory, the prosody stage.
#include "diretexte.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "epeler.h"
#include "marques.h"
#include "prosodie.h"
#include "psola.h"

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

// What the rendering of a spelling leaves for the stage: where its words and
// sentences lie, and the voice's period marks laid at its units' places.
struct Rendu {
    std::vector<std::int16_t> son;
    std::vector<Phrase> phrases;
    std::vector<std::size_t> marques;
};

// Renders paires piece by piece (a pair, a space, a word's end), which gives
// the samples of the whole, noting where each word, pause and line ends.
bool rendreEnPieces(const VoixEnMemoire& voix, const MarquesVoix* mv, const std::string& paires, Rendu& r,
                    Faute& faute) {
    RenduMemoire rendeur(voix);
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
    // The rendering's own start (the rest level voxcat's buffer opens with), even for no text.
    if (!rendeur.rendre("", r.son, faute)) return false;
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
            phrase.mots.push_back(r.son.size());
            phrase.virgules.push_back(false);
        }
        i = j;
    }
    finirPhrase();
    return true;
}

}  // namespace

std::vector<char> genresDesPhrases(const std::string& texte) {
    std::vector<char> genres;
    bool contenu = false;
    std::size_t i = 0;
    auto ponctuation = [&](std::size_t k) -> char {  // '.', '?', '!' or 0, and its length
        if (k >= texte.size()) return 0;
        const char c = texte[k];
        if (c == '.' || c == '?' || c == '!') return c;
        if (texte.compare(k, 3, "\xE2\x80\xA6") == 0) return '.';  // …
        return 0;
    };
    auto longueur = [&](std::size_t k) { return texte[k] == '\xE2' ? 3u : 1u; };
    int lignesVides = 0;
    while (i < texte.size()) {
        const char c = texte[i];
        if (ponctuation(i)) {
            char genre = '.';
            std::size_t j = i;
            while (j < texte.size() && ponctuation(j)) {
                if (ponctuation(j) == '?') genre = '?';
                else if (ponctuation(j) == '!' && genre != '?') genre = '!';
                j += longueur(j);
            }
            // Closing quotes and brackets may stand between the mark and the space.
            std::size_t k = j;
            while (k < texte.size() && (texte[k] == ')' || texte[k] == ']' || texte[k] == '"' ||
                                        texte.compare(k, 2, "\xC2\xBB") == 0 || texte.compare(k, 3, "\xE2\x80\x9D") == 0))
                k += texte[k] == '\xC2' ? 2 : texte[k] == '\xE2' ? 3 : 1;
            const bool fin = k >= texte.size() || texte[k] == ' ' || texte[k] == '\n' || texte[k] == '\t' ||
                             texte[k] == '\r' || texte.compare(k, 2, "\xC2\xA0") == 0 ||
                             texte.compare(k, 3, "\xE2\x80\xAF") == 0;
            if (fin && contenu) {
                genres.push_back(genre);
                contenu = false;
            }
            i = j;
            continue;
        }
        if (c == '\n') {
            if (++lignesVides >= 2 && contenu) {
                genres.push_back('.');
                contenu = false;
            }
        } else if (c != ' ' && c != '\t' && c != '\r') {
            lignesVides = 0;
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || u >= 0x80) contenu = true;
        }
        ++i;
    }
    if (contenu) genres.push_back('.');
    return genres;
}

bool direTexte(const VoixEnMemoire& voix, const std::string& texte, const Reglages& reglages,
               std::vector<std::int16_t>& sortie, std::string& erreur, Faute* fauteRendu) {
    sortie.clear();
    erreur.clear();
    std::string paires;
    if (!epeler(texte, paires, erreur)) return false;

    Prosodie stage(taux);
    stage.setVitesse(reglages.vitesse);
    stage.setHauteur(reglages.hauteur);
    stage.setVolume(reglages.volume);
    stage.setMonotone(reglages.monotone);

    Faute faute;
    if (stage.neutre()) {
        RenduMemoire rendeur(voix);
        if (rendeur.rendre(paires, sortie, faute)) return true;
    } else {
        std::shared_ptr<const MarquesVoix> mv = marquesDe(voix.dossier(), erreur);
        if (!mv) return false;
        stage.setBande(mv->bande());
        Rendu r;
        if (rendreEnPieces(voix, mv->vide() ? nullptr : mv.get(), paires, r, faute)) {
            // The kinds of sentence from the text's punctuation, matched to the
            // spelling's lines from the last one back: a text whose clauses
            // libespeak-ng cuts otherwise still ends as its last mark says.
            const std::vector<char> genres = genresDesPhrases(texte);
            for (std::size_t k = 0; k < r.phrases.size() && k < genres.size(); ++k) {
                const char g = genres[genres.size() - 1 - k];
                r.phrases[r.phrases.size() - 1 - k].genre =
                    g == '?' ? Phrase::question : g == '!' ? Phrase::exclamation : Phrase::affirmation;
            }
            stage.appliquer(r.son, r.phrases, mv->vide() ? nullptr : &r.marques, sortie);
            return true;
        }
    }
    sortie.clear();
    if (fauteRendu) *fauteRendu = faute;
    erreur = messageFaute(faute);
    while (!erreur.empty() && erreur.back() == '\n') erreur.pop_back();
    return false;
}

}  // namespace voxcat
