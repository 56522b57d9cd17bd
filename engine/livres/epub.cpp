// SPDX-License-Identifier: GPL-3.0-or-later
// An EPUB through libzip and libxml2: container.xml, the package's metadata, manifest and spine, nav.xhtml or toc.ncx.
#include "epub.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstring>
#include <map>

#include "html.h"

namespace voxcat {

namespace {

struct LibererDoc {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, LibererDoc>;

// A package file: no network, no DTD loaded, no entity substituted (a
// reference stays a node this reader does not read), libxml2's limits on
// depth and size kept.
// raison (if given): libxml2's, when it refuses the file.
Doc lireXml(const std::string& octets, std::string* raison = nullptr) {
    if (octets.size() > membreMax) return nullptr;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> contexte(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!contexte) return nullptr;
    Doc doc(xmlCtxtReadMemory(contexte.get(), octets.data(), static_cast<int>(octets.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (!doc && raison && contexte->lastError.message) {
        *raison = contexte->lastError.message;
        while (!raison->empty() && (raison->back() == '\n' || raison->back() == ' ')) raison->pop_back();
    }
    return doc;
}

const char* nomLocal(xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string attribut(xmlNode* n, const char* nom) {
    // By its local name, whatever its namespace (opf:, epub:).
    for (xmlAttr* a = n->properties; a; a = a->next)
        if (!xmlStrcmp(a->name, reinterpret_cast<const xmlChar*>(nom)) && a->children &&
            a->children->type == XML_TEXT_NODE && a->children->content)
            return reinterpret_cast<const char*>(a->children->content);
    return std::string();
}

// The text nodes under n (entity references left out), blanks run together, trimmed.
std::string texteDe(xmlNode* n) {
    std::string s;
    bool blanc = false;
    xmlNode* c = n->children;
    while (c && c != n) {
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
            for (const xmlChar* p = c->content; *p; ++p) {
                if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
                    blanc = !s.empty();
                } else {
                    if (blanc) s += ' ';
                    blanc = false;
                    s += static_cast<char>(*p);
                }
            }
        }
        if (c->type == XML_ELEMENT_NODE && c->children) {
            c = c->children;
            continue;
        }
        while (c && c != n && !c->next) c = c->parent;
        if (c && c != n) c = c->next;
    }
    return s;
}

// Every element of the tree, in document order, without recursion.
template <typename F>
void parcourir(xmlNode* racine, F&& f) {
    xmlNode* n = racine;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) f(n);
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n && n != racine && !n->next) n = n->parent;
        n = n && n != racine ? n->next : nullptr;
    }
}

int valeurHexa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string cheminDansArchive(const std::string& base, const std::string& href) {
    std::string h = href.substr(0, href.find('#'));
    if (h.empty() || h[0] == '/' || h[0] == '\\') return std::string();
    // A scheme (http:, file:) names no member.
    const std::size_t deuxPoints = h.find(':'), barre = h.find('/');
    if (deuxPoints != std::string::npos && (barre == std::string::npos || deuxPoints < barre)) return std::string();
    std::string decode;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (h[i] == '%' && i + 2 < h.size() && valeurHexa(h[i + 1]) >= 0 && valeurHexa(h[i + 2]) >= 0) {
            decode += static_cast<char>(valeurHexa(h[i + 1]) * 16 + valeurHexa(h[i + 2]));
            i += 2;
        } else {
            decode += h[i];
        }
    }
    if (decode.find('\0') != std::string::npos || decode.find('\\') != std::string::npos) return std::string();
    const std::size_t fin = base.rfind('/');
    std::string tout = (fin == std::string::npos ? std::string() : base.substr(0, fin + 1)) + decode;
    std::vector<std::string> parties;
    std::size_t debut = 0;
    while (debut <= tout.size()) {
        std::size_t f = tout.find('/', debut);
        if (f == std::string::npos) f = tout.size();
        const std::string partie = tout.substr(debut, f - debut);
        if (partie == "..") {
            if (parties.empty()) return std::string();
            parties.pop_back();
        } else if (!partie.empty() && partie != ".") {
            parties.push_back(partie);
        }
        debut = f + 1;
    }
    std::string chemin;
    for (const auto& p : parties) chemin += (chemin.empty() ? "" : "/") + p;
    return chemin;
}

struct Epub::Etat {
    zip_t* zip = nullptr;
    std::string nom, titre, auteur, opf;
    struct Chapitre {
        std::string chemin, titre;
    };
    std::vector<Chapitre> chapitres;

    ~Etat() {
        if (zip) zip_discard(zip);
    }

    // A member whole, refused past membreMax whatever its header says.
    bool lire(const std::string& chemin, std::string& octets, std::string& erreur) {
        octets.clear();
        const zip_int64_t i = zip_name_locate(zip, chemin.c_str(), 0);
        if (i < 0) {
            erreur = nom + " : « " + chemin + " » manque dans l'archive";
            return false;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > membreMax) {
            erreur = nom + " : « " + chemin + " » est trop grand (plus de 16 Mo)";
            return false;
        }
        zip_file_t* f = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!f) {
            erreur = nom + " : « " + chemin + " » : " + zip_strerror(zip);
            return false;
        }
        char bloc[1 << 16];
        zip_int64_t k;
        while ((k = zip_fread(f, bloc, sizeof bloc)) > 0) {
            if (octets.size() + static_cast<std::size_t>(k) > membreMax) {
                zip_fclose(f);
                octets.clear();
                erreur = nom + " : « " + chemin + " » s'étend au-delà de 16 Mo";
                return false;
            }
            octets.append(bloc, static_cast<std::size_t>(k));
        }
        if (k < 0) {
            erreur = nom + " : « " + chemin + " » : " + zip_file_strerror(f);
            zip_fclose(f);
            return false;
        }
        zip_fclose(f);
        return true;
    }

    bool lireXmlMembre(const std::string& chemin, Doc& doc, std::string& erreur) {
        std::string octets;
        if (!lire(chemin, octets, erreur)) return false;
        std::string raison;
        doc = lireXml(octets, &raison);
        if (!doc) {
            erreur = nom + " : « " + chemin + " » n'est pas du XML bien formé" + (raison.empty() ? "" : " (" + raison + ")");
            return false;
        }
        return true;
    }

    // Titles by member from nav.xhtml's toc (EPUB 3).
    void lireNav(const std::string& chemin, std::map<std::string, std::string>& titres) {
        std::string octets, erreur;
        if (!lire(chemin, octets, erreur)) return;
        Doc doc = lireXml(octets);
        if (!doc) return;
        parcourir(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
            if (strcmp(nomLocal(n), "nav") || attribut(n, "type").find("toc") == std::string::npos) return;
            parcourir(n, [&](xmlNode* a) {
                if (strcmp(nomLocal(a), "a")) return;
                const std::string c = cheminDansArchive(chemin, attribut(a, "href"));
                if (!c.empty() && !titres.count(c)) titres[c] = texteDe(a);
            });
        });
    }

    // The same from toc.ncx (EPUB 2).
    void lireNcx(const std::string& chemin, std::map<std::string, std::string>& titres) {
        std::string octets, erreur;
        if (!lire(chemin, octets, erreur)) return;
        Doc doc = lireXml(octets);
        if (!doc) return;
        parcourir(xmlDocGetRootElement(doc.get()), [&](xmlNode* n) {
            if (strcmp(nomLocal(n), "navPoint")) return;
            std::string titre, src;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (c->type != XML_ELEMENT_NODE) continue;
                if (!strcmp(nomLocal(c), "navLabel")) titre = texteDe(c);
                if (!strcmp(nomLocal(c), "content")) src = attribut(c, "src");
            }
            const std::string p = cheminDansArchive(chemin, src);
            if (!p.empty() && !titres.count(p)) titres[p] = titre;
        });
    }

    bool ouvrirPaquet(std::string& erreur) {
        Doc conteneur;
        if (!lireXmlMembre("META-INF/container.xml", conteneur, erreur)) return false;
        parcourir(xmlDocGetRootElement(conteneur.get()), [&](xmlNode* n) {
            if (opf.empty() && !strcmp(nomLocal(n), "rootfile")) opf = cheminDansArchive("", attribut(n, "full-path"));
        });
        if (opf.empty()) {
            erreur = nom + " : container.xml ne nomme pas de paquet dans l'archive";
            return false;
        }
        Doc paquet;
        if (!lireXmlMembre(opf, paquet, erreur)) return false;
        struct Article {
            std::string chemin, genre, proprietes;
        };
        std::map<std::string, Article> manifeste;
        std::vector<std::string> spine;
        std::string toc;
        parcourir(xmlDocGetRootElement(paquet.get()), [&](xmlNode* n) {
            const char* local = nomLocal(n);
            const bool dc = n->ns && n->ns->href &&
                            !xmlStrcmp(n->ns->href, reinterpret_cast<const xmlChar*>("http://purl.org/dc/elements/1.1/"));
            if (dc && !strcmp(local, "title") && titre.empty()) titre = texteDe(n);
            if (dc && !strcmp(local, "creator")) auteur += (auteur.empty() ? "" : ", ") + texteDe(n);
            if (!strcmp(local, "item"))
                manifeste[attribut(n, "id")] = {cheminDansArchive(opf, attribut(n, "href")), attribut(n, "media-type"),
                                                attribut(n, "properties")};
            if (!strcmp(local, "spine")) toc = attribut(n, "toc");
            if (!strcmp(local, "itemref") && attribut(n, "linear") != "no" && spine.size() <= spineMax)
                spine.push_back(attribut(n, "idref"));
        });
        if (spine.size() > spineMax) {
            erreur = nom + " : la table des chapitres en compte plus de " + std::to_string(spineMax);
            return false;
        }
        std::map<std::string, std::string> titres;
        for (const auto& [id, a] : manifeste)
            if (contientPropriete(a.proprietes, "nav") && !a.chemin.empty()) lireNav(a.chemin, titres);
        if (titres.empty() && manifeste.count(toc) && !manifeste[toc].chemin.empty()) lireNcx(manifeste[toc].chemin, titres);
        for (const std::string& id : spine) {
            const auto a = manifeste.find(id);
            if (a == manifeste.end()) {
                erreur = nom + " : la table des chapitres nomme « " + id + " », que le paquet ne décrit pas";
                return false;
            }
            if (a->second.chemin.empty()) {
                erreur = nom + " : le chapitre « " + id + " » est hors de l'archive";
                return false;
            }
            if (a->second.chemin == opf || a->second.chemin == "META-INF/container.xml") {
                erreur = nom + " : la table des chapitres se nomme elle-même (« " + a->second.chemin + " »)";
                return false;
            }
            // The table of contents itself is not a chapter to hear.
            if (contientPropriete(a->second.proprietes, "nav")) continue;
            if (zip_name_locate(zip, a->second.chemin.c_str(), 0) < 0) {
                erreur = nom + " : le chapitre « " + a->second.chemin + " » manque dans l'archive";
                return false;
            }
            const auto t = titres.find(a->second.chemin);
            chapitres.push_back({a->second.chemin, t == titres.end() ? std::string() : t->second});
        }
        if (chapitres.empty()) {
            erreur = nom + " : aucun chapitre à lire";
            return false;
        }
        return true;
    }

    static bool contientPropriete(const std::string& liste, const char* mot) {
        std::size_t debut = 0;
        while (debut < liste.size()) {
            std::size_t f = liste.find(' ', debut);
            if (f == std::string::npos) f = liste.size();
            if (liste.compare(debut, f - debut, mot) == 0) return true;
            debut = f + 1;
        }
        return false;
    }
};

Epub::Epub() : etat_(std::make_unique<Etat>()) {}
Epub::~Epub() = default;

bool Epub::ouvrir(const std::string& chemin, std::string& erreur) {
    etat_ = std::make_unique<Etat>();
    etat_->nom = chemin;
    int e = 0;
    etat_->zip = zip_open(chemin.c_str(), ZIP_RDONLY, &e);
    if (!etat_->zip) {
        zip_error_t z;
        zip_error_init_with_code(&z, e);
        erreur = chemin + " : " +
                 (e == ZIP_ER_NOZIP ? std::string("ce n'est pas une archive ZIP, ce que tout EPUB est")
                                    : std::string(zip_error_strerror(&z)));
        zip_error_fini(&z);
        return false;
    }
    return etat_->ouvrirPaquet(erreur);
}

const std::string& Epub::titre() const { return etat_->titre; }
const std::string& Epub::auteur() const { return etat_->auteur; }
std::size_t Epub::chapitres() const { return etat_->chapitres.size(); }
const std::string& Epub::titreChapitre(std::size_t i) const { return etat_->chapitres.at(i).titre; }

bool Epub::lireChapitre(std::size_t i, std::string& titre, std::string& texte, std::string& erreur) {
    const Etat::Chapitre& c = etat_->chapitres.at(i);
    std::string octets, premier;
    if (!etat_->lire(c.chemin, octets, erreur)) return false;
    if (!texteDeHtml(octets, texte, nullptr, &premier)) {
        erreur = etat_->nom + " : « " + c.chemin + " » ne se lit pas comme une page (ou ses éléments s'imbriquent plus de 256 fois)";
        return false;
    }
    titre = !c.titre.empty() ? c.titre : premier;
    return true;
}

}  // namespace voxcat
