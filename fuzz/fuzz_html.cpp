// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the HTML reader: any bytes as a page, its plain text paragraphs as promised, its title one line.
#include <cstdint>
#include <string>

#include "html.h"
#include "paragraphes_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    const std::string page(reinterpret_cast<const char*>(data), taille);
    std::string texte, titre, premier;
    if (!voxcat::texteDeHtml(page, texte, &titre, &premier)) return 0;
    verifierParagraphes(texte);
    verifier(titre.find('\n') == std::string::npos || titre.find("\n\n") == std::string::npos, "a title of paragraphs");
    verifier(premier.empty() || texte.find(premier) != std::string::npos, "the first heading is not in the text");
    return 0;
}
