// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the EPUB reader: any bytes as a book (the corpus holds small real ones), each chapter read,
// its text paragraphs as promised; and member names resolved from any href stay within the archive.
#include <cstdint>
#include <string>

#include "epub.h"
#include "paragraphes_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-epub");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string href(reinterpret_cast<const char*>(data), std::min<std::size_t>(taille, 200));
    const std::string chemin = voxcat::cheminDansArchive("OEBPS/content.opf", href);
    verifier(chemin.empty() || (chemin[0] != '/' && ("/" + chemin + "/").find("/../") == std::string::npos &&
                                ("/" + chemin + "/").find("/./") == std::string::npos),
             "a member name out of the archive");

    ecrireFichier("livre.epub", data, taille);
    voxcat::Epub epub;
    std::string erreur;
    if (!epub.ouvrir("livre.epub", erreur)) {
        verifier(!erreur.empty(), "a book refused without a reason");
        return 0;
    }
    verifier(epub.chapitres() > 0 && epub.chapitres() <= voxcat::spineMax, "a spine of no chapter or too many");
    for (std::size_t i = 0; i < epub.chapitres(); ++i) {
        std::string titre, texte;
        if (epub.lireChapitre(i, titre, texte, erreur)) verifierParagraphes(texte);
    }
    return 0;
}
