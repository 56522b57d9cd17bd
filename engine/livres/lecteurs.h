// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of pages and books, in a module of their own loaded when a book or a page is first read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace voxcat {

// An EPUB's chapters as the module reads them.
class LivreOuvert {
public:
    virtual ~LivreOuvert() = default;
    virtual const std::string& titre() const = 0;
    virtual const std::string& auteur() const = 0;
    virtual std::size_t chapitres() const = 0;
    virtual bool lireChapitre(std::size_t i, std::string& titre, std::string& texte, std::string& erreur) = 0;
};

// What the module gives: texteDeHtml, texteDeMarkdown (html.h, markdown.h)
// and an EPUB opened (epub.h), null with the reason when it cannot be.
struct Lecteurs {
    bool (*html)(std::string_view html, std::string& texte, std::string* titre, std::string* premierTitre);
    std::string (*markdown)(std::string_view markdown, std::string* titre, std::string* auteur);
    std::unique_ptr<LivreOuvert> (*epub)(const std::string& chemin, std::string& erreur);
};

// The module's name, and its one entry, which returns its readers.
inline constexpr const char* moduleLecteurs = "libvoxcat-lecteurs.so";
extern "C" const Lecteurs* voxcat_lecteurs();

// The readers, the module loaded on the first call from beside the program
// (the build tree's engine/livres, or the installed lib/voxcat); null with
// the reason when it cannot be. libxml2 with ICU, libzip and libcmark so
// load only for a page or a book, not in every dire that says a sentence.
const Lecteurs* chargerLecteurs(std::string& erreur);

}  // namespace voxcat
