// SPDX-License-Identifier: GPL-3.0-or-later
// An HTML page read by libxml2's HTML parser and walked without recursion, so that no nesting overruns the stack.
#include "html.h"

#include <cctype>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "paragraphes.h"
#include "utf8.h"

namespace voxcat {

namespace {

bool nomParmi(const xmlChar* nom, std::initializer_list<const char*> noms) {
    for (const char* n : noms)
        if (xmlStrcasecmp(nom, reinterpret_cast<const xmlChar*>(n)) == 0) return true;
    return false;
}

// The elements whose end ends a paragraph.
bool estBloc(const xmlChar* nom) {
    return nomParmi(nom, {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "dt", "dd", "dl", "ul", "ol",
                          "blockquote", "pre", "section", "article", "aside", "header", "footer", "main", "nav",
                          "figure", "figcaption", "table", "tr", "td", "th", "caption", "hr", "address", "body",
                          "details", "summary", "center", "hgroup", "fieldset", "legend", "form"});
}

bool estTitre(const xmlChar* nom) { return nomParmi(nom, {"h1", "h2", "h3", "h4", "h5", "h6"}); }

std::string attribut(xmlNode* n, const char* nom) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nom));
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

bool contientMot(const std::string& liste, const char* mot) {
    const std::size_t n = std::strlen(mot);
    for (std::size_t i = liste.find(mot); i != std::string::npos; i = liste.find(mot, i + 1)) {
        const bool avant = i == 0 || liste[i - 1] == ' ';
        const bool apres = i + n == liste.size() || liste[i + n] == ' ';
        if (avant && apres) return true;
    }
    return false;
}

// What no listener is to hear: code and styles, the head, pictures, what the
// page hides, and the marks that call a note or lead back from it.
bool taire(xmlNode* n) {
    if (nomParmi(n->name, {"script", "style", "noscript", "template", "head", "img", "svg", "math", "iframe",
                           "object", "embed", "video", "audio", "canvas", "button", "select", "textarea", "input"}))
        return true;
    if (xmlHasProp(n, reinterpret_cast<const xmlChar*>("hidden"))) return true;
    // A block of code, as Markdown's are: not read (a <pre> of verse is).
    if (nomParmi(n->name, {"pre"})) {
        xmlNode* c = n->children;
        while (c && c->type != XML_ELEMENT_NODE) c = c->next;
        if (c && nomParmi(c->name, {"code"})) return true;
    }
    if (attribut(n, "aria-hidden") == "true") return true;
    const std::string role = attribut(n, "role"), genre = attribut(n, "epub:type"), classe = attribut(n, "class");
    return contientMot(role, "doc-noteref") || contientMot(role, "doc-backlink") || contientMot(genre, "noteref") ||
           contientMot(classe, "footnote-ref") || contientMot(classe, "footnote-back") ||
           contientMot(classe, "footnoteRef");
}

// The text of n's subtree, blanks run together.
std::string texteDe(xmlNode* n) {
    Paragraphes p;
    xmlNode* c = n->children;
    while (c && c != n) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            p.ajouter(reinterpret_cast<const char*>(c->content ? c->content : reinterpret_cast<const xmlChar*>("")));
        if (c->type == XML_ELEMENT_NODE && c->children) {
            c = c->children;
            continue;
        }
        while (c && c != n && !c->next) c = c->parent;
        if (c && c != n) c = c->next;
    }
    return p.finir();
}

struct LibererDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LibererContexte {
    void operator()(htmlParserCtxt* c) const { htmlFreeParserCtxt(c); }
};

}  // namespace

// The page after a DOCTYPE that holds an internal subset ([...]), which no
// page needs: HTML's parser would read its declarations as text ("ENTITY a
// ..."), so it is left out whole; the page as it is otherwise.
std::string_view sansSousEnsemble(std::string_view html) {
    const std::size_t d = html.find_first_not_of(" \t\r\n");
    if (d == std::string_view::npos || html.size() - d < 9) return html;
    std::string tete(html.substr(d, 9));
    for (char& c : tete) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (tete != "<!DOCTYPE") return html;
    const std::size_t crochet = html.find_first_of("[>", d);
    if (crochet == std::string_view::npos || html[crochet] != '[') return html;
    const std::size_t fin = html.find("]>", crochet);
    return fin == std::string_view::npos ? std::string_view() : html.substr(fin + 2);
}

bool texteDeHtml(std::string_view html, std::string& texte, std::string* titre, std::string* premierTitre) {
    texte.clear();
    if (titre) titre->clear();
    if (premierTitre) premierTitre->clear();
    if (html.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    // UTF-8 where the bytes are, else Latin-1 (as dire takes text that is
    // not UTF-8), so that what comes out is UTF-8 whatever the page declares.
    std::string recode;
    if (!estUtf8(html)) {
        for (unsigned char c : html) ajouterUtf8(recode, c);
        html = recode;
    }
    html = sansSousEnsemble(html);
    std::unique_ptr<htmlParserCtxt, LibererContexte> contexte(htmlNewParserCtxt());
    if (!contexte) return false;
    std::unique_ptr<xmlDoc, LibererDoc> doc(
        htmlCtxtReadMemory(contexte.get(), html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NOIMPLIED));
    // Past libxml2's depth (256 elements within each other) the parser stops
    // where it stands: a page cut short is refused, not half read.
    if (contexte->lastError.code == XML_ERR_INTERNAL_ERROR) return false;
    if (!doc) return html.find_first_not_of(" \t\r\n") == std::string_view::npos;
    Paragraphes p;
    std::string premier;
    xmlNode* const racine = reinterpret_cast<xmlNode*>(doc.get());
    xmlNode* n = racine->children;
    while (n) {
        bool descendre = false;
        if (n->type == XML_ELEMENT_NODE) {
            if (titre && titre->empty() && nomParmi(n->name, {"head"}))
                for (xmlNode* c = n->children; c; c = c->next)
                    if (c->type == XML_ELEMENT_NODE && nomParmi(c->name, {"title"})) *titre = texteDe(c);
            if (!taire(n)) {
                if (estBloc(n->name)) p.finir();
                if (nomParmi(n->name, {"br"})) p.aLaLigne();
                descendre = n->children != nullptr;
            }
        } else if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            if (n->content) p.ajouter(reinterpret_cast<const char*>(n->content));
        }
        if (descendre) {
            n = n->children;
            continue;
        }
        // Out of n, and of each parent whose last child it was.
        while (n) {
            if (n->type == XML_ELEMENT_NODE && estBloc(n->name)) {
                const std::string fait = p.finir();
                if (premier.empty() && estTitre(n->name)) premier = fait;
            }
            if (n->next) {
                n = n->next;
                break;
            }
            n = n->parent;
            if (n == racine) n = nullptr;
        }
    }
    texte = p.texte();
    if (titre && titre->empty()) *titre = premier;
    if (premierTitre) *premierTitre = premier;
    return true;
}

}  // namespace voxcat
