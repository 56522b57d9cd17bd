// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the Markdown reader: any UTF-8 text, its plain text paragraphs as promised, the same once more.
#include <cstdint>
#include <string>

#include "markdown.h"
#include "paragraphes_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string md(reinterpret_cast<const char*>(data), taille);
    if (!voxcat::estUtf8(md)) return 0;  // libcmark mends the rest with U+FFFD; dire gives it UTF-8
    std::string titre, auteur;
    const std::string texte = voxcat::texteDeMarkdown(md, &titre, &auteur);
    verifierParagraphes(texte);
    verifier(voxcat::texteDeMarkdown(md) == texte, "the text depends on the title being asked");
    return 0;
}
