// SPDX-License-Identifier: GPL-3.0-or-later
// The module's entry: the readers of HTML, Markdown and EPUB behind one table.
#include "lecteurs.h"

#include "epub.h"
#include "html.h"
#include "markdown.h"

namespace voxcat {

namespace {

class EpubOuvert : public LivreOuvert {
public:
    bool ouvrir(const std::string& chemin, std::string& erreur) { return epub_.ouvrir(chemin, erreur); }
    const std::string& titre() const override { return epub_.titre(); }
    const std::string& auteur() const override { return epub_.auteur(); }
    std::size_t chapitres() const override { return epub_.chapitres(); }
    bool lireChapitre(std::size_t i, std::string& titre, std::string& texte, std::string& erreur) override {
        return epub_.lireChapitre(i, titre, texte, erreur);
    }

private:
    Epub epub_;
};

bool html(std::string_view h, std::string& texte, std::string* titre, std::string* premierTitre) {
    return texteDeHtml(h, texte, titre, premierTitre);
}

std::string markdown(std::string_view m, std::string* titre, std::string* auteur) {
    return texteDeMarkdown(m, titre, auteur);
}

std::unique_ptr<LivreOuvert> epub(const std::string& chemin, std::string& erreur) {
    auto e = std::make_unique<EpubOuvert>();
    if (!e->ouvrir(chemin, erreur)) return nullptr;
    return e;
}

}  // namespace

extern "C" const Lecteurs* voxcat_lecteurs() {
    static const Lecteurs l = {html, markdown, epub};
    return &l;
}

}  // namespace voxcat
