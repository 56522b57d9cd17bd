// SPDX-License-Identifier: GPL-3.0-or-later
// A Markdown text read by libcmark, its tree walked by cmark's own iterator (no recursion of ours).
#include "markdown.h"

#include <cmark.h>

#include <algorithm>
#include <memory>

#include "paragraphes.h"

namespace voxcat {

namespace {

struct LibererNoeud {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct LibererIter {
    void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

// A value of the YAML block, its quotes taken off.
std::string valeur(std::string_view ligne) {
    std::size_t d = ligne.find_first_not_of(" \t"), f = ligne.find_last_not_of(" \t\r");
    if (d == std::string_view::npos) return std::string();
    std::string_view v = ligne.substr(d, f - d + 1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The YAML block that opens a pandoc text: its title and author, and where the text starts.
std::size_t lireEntete(std::string_view md, std::string& titre, std::string& auteur) {
    if (md.substr(0, 4) != "---\n" && md.substr(0, 5) != "---\r\n") return 0;
    std::size_t i = md.find('\n') + 1;
    while (i < md.size() && i < 65536) {
        std::size_t f = md.find('\n', i);
        if (f == std::string_view::npos) f = md.size();
        const std::string_view ligne = md.substr(i, f - i);
        const std::string_view nue = ligne.substr(0, ligne.find_last_not_of(" \t\r") + 1);
        if (nue == "---" || nue == "...") return std::min(f + 1, md.size());
        if (ligne.substr(0, 6) == "title:") titre = valeur(ligne.substr(6));
        if (ligne.substr(0, 7) == "author:") auteur = valeur(ligne.substr(7));
        i = f + 1;
    }
    titre.clear();
    auteur.clear();
    return 0;
}

// The call marks of pandoc's notes ([^1]) taken out; a note's own line
// ([^1]: its text) keeps its text.
std::string sansAppels(std::string_view md) {
    std::string s;
    s.reserve(md.size());
    for (std::size_t i = 0; i < md.size(); ++i) {
        if (md[i] == '[' && i + 1 < md.size() && md[i + 1] == '^') {
            std::size_t f = i + 2;
            while (f < md.size() && f - i < 64 && md[f] != ']' && md[f] != '[' && md[f] != ' ' && md[f] != '\n') ++f;
            if (f < md.size() && md[f] == ']' && f > i + 2) {
                i = f;
                if ((s.empty() || s.back() == '\n') && i + 1 < md.size() && md[i + 1] == ':') ++i;
                continue;
            }
        }
        s += md[i];
    }
    return s;
}

}  // namespace

std::string texteDeMarkdown(std::string_view source, std::string* titre, std::string* auteur) {
    std::string t, a;
    const std::string markdown = sansAppels(source.substr(lireEntete(source, t, a)));
    std::string premier;
    std::string* const premierTitre = &premier;
    std::unique_ptr<cmark_node, LibererNoeud> doc(cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT));
    if (!doc) return std::string();
    std::unique_ptr<cmark_iter, LibererIter> it(cmark_iter_new(doc.get()));
    Paragraphes p;
    for (cmark_event_type e; (e = cmark_iter_next(it.get())) != CMARK_EVENT_DONE;) {
        cmark_node* n = cmark_iter_get_node(it.get());
        const cmark_node_type genre = cmark_node_get_type(n);
        switch (genre) {
            case CMARK_NODE_PARAGRAPH:
            case CMARK_NODE_HEADING:
            case CMARK_NODE_ITEM:
            case CMARK_NODE_BLOCK_QUOTE: {
                const std::string fait = p.finir();
                if (e == CMARK_EVENT_EXIT && genre == CMARK_NODE_HEADING && premierTitre && premierTitre->empty())
                    *premierTitre = fait;
                break;
            }
            case CMARK_NODE_TEXT:
            case CMARK_NODE_CODE:
                if (const char* s = cmark_node_get_literal(n)) p.ajouter(s);
                break;
            case CMARK_NODE_SOFTBREAK: p.ajouter(" "); break;
            case CMARK_NODE_LINEBREAK: p.aLaLigne(); break;
            // A picture is not heard: its description goes with it.
            case CMARK_NODE_IMAGE:
                if (e == CMARK_EVENT_ENTER) cmark_iter_reset(it.get(), n, CMARK_EVENT_EXIT);
                break;
            // Code blocks, raw HTML and rules are left out.
            case CMARK_NODE_CODE_BLOCK:
            case CMARK_NODE_HTML_BLOCK:
            case CMARK_NODE_THEMATIC_BREAK: p.finir(); break;
            default: break;
        }
    }
    if (titre) *titre = t.empty() ? premier : t;
    if (auteur) *auteur = a;
    return p.texte();
}

}  // namespace voxcat
