// SPDX-License-Identifier: GPL-3.0-or-later
// What dire reads, whatever its form: plain text, SSML, an HTML page, Markdown or an EPUB, as chapters of text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "epub.h"  // membreMax
#include "lecteurs.h"

namespace voxcat {

enum class GenreLivre { texte, ssml, html, markdown, epub };

// A form by its name for -t (epub, html, markdown, texte, ssml); false for any other.
bool genreDuNom(const std::string& nom, GenreLivre& genre);

// The names, for messages: "epub, html, markdown, texte, ssml".
std::string genresConnus();

// A form by a file's extension (.epub; .html, .htm, .xhtml; .md, .markdown;
// .ssml); texte for any other and for standard input.
GenreLivre genreDuFichier(const std::string& nom);

// The most bytes of a page or a Markdown text read: past them, the file is
// refused rather than parsed into many times its size.
constexpr std::size_t pageMax = membreMax;

// One chapter: its title (maybe empty) and what it says as plain text (or
// SSML for a text of that form).
struct Chapitre {
    std::string titre, texte;
};

// The chapters of a text, read one at a time: an EPUB's spine in order, any
// other form one chapter.
class Livre {
public:
    // An EPUB by its file; the others from their bytes. False with the reason.
    bool ouvrirEpub(const std::string& chemin, std::string& erreur);
    bool ouvrir(std::string octets, GenreLivre genre, const std::string& nom, std::string& erreur);

    GenreLivre genre() const { return genre_; }
    const std::string& titre() const { return titre_; }
    const std::string& auteur() const { return auteur_; }
    std::size_t chapitres() const;

    // Chapter i (0 to chapitres() - 1); false with the reason.
    bool lire(std::size_t i, Chapitre& c, std::string& erreur);

private:
    GenreLivre genre_ = GenreLivre::texte;
    std::string titre_, auteur_;
    Chapitre seul_;
    std::unique_ptr<LivreOuvert> epub_;
};

}  // namespace voxcat
