// SPDX-License-Identifier: GPL-3.0-or-later
// An EPUB book (2 or 3): its spine in order, each chapter read when it is said.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace voxcat {

// The most bytes a member of the archive may inflate to: past it, a chapter
// or a package file is refused (a ZIP bomb, or no book for a voice).
constexpr std::size_t membreMax = 16u << 20;
// The most chapters a spine may list.
constexpr std::size_t spineMax = 10000;

// The archive read by libzip, its package (container.xml, the OPF) by
// libxml2 with no network, no DTD and no entity substituted. Member names
// from the book are resolved within the archive: an absolute name, a scheme
// or a '..' that would leave the archive's root is refused.
class Epub {
public:
    Epub();
    ~Epub();
    Epub(const Epub&) = delete;
    Epub& operator=(const Epub&) = delete;

    // Opens the book and reads its package and its navigation (nav.xhtml,
    // else toc.ncx). False with the reason: not a ZIP, no package, a spine
    // empty, naming a file the archive lacks, the package itself or one out
    // of the archive, a member too large.
    bool ouvrir(const std::string& chemin, std::string& erreur);

    const std::string& titre() const;   // dc:title, or empty
    const std::string& auteur() const;  // the dc:creator, joined by ", ", or empty

    // The chapters of the spine (its linear items) in order, and the title
    // its navigation gives each (empty where it gives none).
    std::size_t chapitres() const;
    const std::string& titreChapitre(std::size_t i) const;

    // Chapter i as plain text (texteDeHtml); its title from the navigation,
    // else its first heading. False with the reason.
    bool lireChapitre(std::size_t i, std::string& titre, std::string& texte, std::string& erreur);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

// A member name of href (an IRI, percent-encoded, maybe with #fragment)
// seen from the member base: the archive path, or empty when it would lie
// outside the archive (absolute, with a scheme, or above the root).
std::string cheminDansArchive(const std::string& base, const std::string& href);

}  // namespace voxcat
