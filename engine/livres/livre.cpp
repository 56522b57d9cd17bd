// SPDX-License-Identifier: GPL-3.0-or-later
// The forms dire reads, by name and by extension, and each read into chapters.
#include "livre.h"

#include <cctype>


namespace voxcat {

namespace {

const struct {
    const char* nom;
    GenreLivre genre;
} genres[] = {
    {"epub", GenreLivre::epub}, {"html", GenreLivre::html}, {"markdown", GenreLivre::markdown},
    {"texte", GenreLivre::texte}, {"ssml", GenreLivre::ssml},
};

std::string enMinuscules(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool genreDuNom(const std::string& nom, GenreLivre& genre) {
    const std::string bas = enMinuscules(nom);
    for (const auto& g : genres)
        if (bas == g.nom) {
            genre = g.genre;
            return true;
        }
    return false;
}

std::string genresConnus() {
    std::string s;
    for (const auto& g : genres) s += std::string(s.empty() ? "" : ", ") + g.nom;
    return s;
}

GenreLivre genreDuFichier(const std::string& nom) {
    const std::size_t barre = nom.rfind('/');
    const std::string base = barre == std::string::npos ? nom : nom.substr(barre + 1);
    const std::size_t point = base.rfind('.');
    if (point == std::string::npos || point == 0) return GenreLivre::texte;
    const std::string ext = enMinuscules(base.substr(point + 1));
    if (ext == "epub") return GenreLivre::epub;
    if (ext == "html" || ext == "htm" || ext == "xhtml") return GenreLivre::html;
    if (ext == "md" || ext == "markdown") return GenreLivre::markdown;
    if (ext == "ssml") return GenreLivre::ssml;
    return GenreLivre::texte;
}

bool Livre::ouvrirEpub(const std::string& chemin, std::string& erreur) {
    genre_ = GenreLivre::epub;
    const Lecteurs* l = chargerLecteurs(erreur);
    if (!l) return false;
    epub_ = l->epub(chemin, erreur);
    if (!epub_) return false;
    titre_ = epub_->titre();
    auteur_ = epub_->auteur();
    return true;
}

bool Livre::ouvrir(std::string octets, GenreLivre genre, const std::string& nom, std::string& erreur) {
    genre_ = genre;
    epub_.reset();
    seul_ = Chapitre{};
    titre_.clear();
    auteur_.clear();
    if ((genre == GenreLivre::html || genre == GenreLivre::markdown) && octets.size() > pageMax) {
        erreur = nom + " : trop grand pour une page (plus de 16 Mo) ; -t texte le lit comme du texte";
        return false;
    }
    const Lecteurs* l = nullptr;
    if ((genre == GenreLivre::html || genre == GenreLivre::markdown) && !(l = chargerLecteurs(erreur))) return false;
    switch (genre) {
        case GenreLivre::html:
            if (!l->html(octets, seul_.texte, &titre_, nullptr)) {
                erreur = nom + " : ne se lit pas comme une page HTML (ou ses éléments s'imbriquent plus de 256 fois)";
                return false;
            }
            seul_.titre = titre_;
            break;
        case GenreLivre::markdown:
            seul_.texte = l->markdown(octets, &titre_, &auteur_);
            seul_.titre = titre_;
            break;
        case GenreLivre::epub:
            erreur = nom + " : un EPUB se lit de son fichier, pas de l'entrée standard";
            return false;
        default: seul_.texte = std::move(octets); break;
    }
    return true;
}

std::size_t Livre::chapitres() const { return epub_ ? epub_->chapitres() : 1; }

bool Livre::lire(std::size_t i, Chapitre& c, std::string& erreur) {
    if (epub_) return epub_->lireChapitre(i, c.titre, c.texte, erreur);
    c = std::move(seul_);
    seul_ = Chapitre{};
    return true;
}

}  // namespace voxcat
