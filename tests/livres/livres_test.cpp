// SPDX-License-Identifier: GPL-3.0-or-later
// Pages and books: what the readers make of HTML, Markdown and EPUB, dire's sound of them against
// its sound of their plain text, audiobooks' chapter marks read back by ffprobe, hostile books, a resume.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <zip.h>

#include <filesystem>
#include <map>

#include "epub.h"
#include "html.h"
#include "markdown.h"
#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;

const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/espeak";
// The reader of chapter marks: ffmpeg's own (scripts/deps.sh test).
const std::string FFPROBE = "/usr/bin/ffprobe";

essai::Resultat dire(const std::vector<std::string>& arguments, const fs::path& dossier) {
    std::vector<std::string> a = {"-v", voix};
    a.insert(a.end(), arguments.begin(), arguments.end());
    return essai::lancer(DIRE_BIN, a, dossier);
}

// An archive of these members, in this order, deflated (mimetype stored, as EPUB wants).
void ecrireZip(const fs::path& chemin, const std::vector<std::pair<std::string, std::string>>& membres) {
    int e = 0;
    zip_t* z = zip_open(chemin.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &e);
    ASSERT_NE(z, nullptr);
    for (const auto& [nom, octets] : membres) {
        zip_source_t* s = zip_source_buffer(z, octets.data(), octets.size(), 0);
        const zip_int64_t i = zip_file_add(z, nom.c_str(), s, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << nom;
        if (nom == "mimetype") zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

const std::string conteneur =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
    "</container>";

std::string page(const std::string& corps) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>x</title></head><body>" +
           corps + "</body></html>";
}

// A package: items (id, href), the spine's idrefs.
std::string paquet(const std::vector<std::pair<std::string, std::string>>& items, const std::vector<std::string>& spine,
                   const std::string& avant = "") {
    std::string s = "<?xml version=\"1.0\"?>" + avant +
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
                    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Contes du matin</dc:title>"
                    "<dc:creator>Jeanne Martin</dc:creator></metadata><manifest>"
                    "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>";
    for (const auto& [id, href] : items)
        s += "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
    s += "</manifest><spine>";
    for (const auto& i : spine) s += "<itemref idref=\"" + i + "\"/>";
    return s + "</spine></package>";
}

// The three chapters of the book, as plain text.
const std::vector<std::pair<std::string, std::string>> chapitres = {
    {"Le réveil", "Le réveil\n\nLe soleil se lève sur la ville. Les oiseaux chantent.\n"},
    {"La route", "La route\n\nIl prend la route du marché, il fait beau.\n"},
    {"Le retour", "Le retour\n\nLe soir tombe. Il rentre chez lui.\n"},
};

// A book of those chapters (a cover page of a picture alone before them,
// which is not said), their titles in nav.xhtml, a note's call mark in the first.
void ecrireLivre(const fs::path& chemin) {
    std::string nav = page("<nav epub:type=\"toc\"><ol>");
    std::vector<std::pair<std::string, std::string>> membres = {{"mimetype", "application/epub+zip"},
                                                                {"META-INF/container.xml", conteneur}};
    std::vector<std::pair<std::string, std::string>> items = {{"couv", "texte/couverture.xhtml"}};
    std::vector<std::string> spine = {"couv"};
    membres.push_back({"OEBPS/texte/couverture.xhtml", page("<div><img src=\"c.png\" alt=\"Couverture\"/></div>")});
    for (std::size_t i = 0; i < chapitres.size(); ++i) {
        const std::string id = "ch" + std::to_string(i + 1), href = "texte/" + id + ".xhtml";
        const std::string& t = chapitres[i].second;
        const std::size_t fin = t.find("\n\n");
        std::string corps = "<section><h1>" + t.substr(0, fin) + "</h1><p>" + t.substr(fin + 2, t.size() - fin - 3);
        if (i == 0) corps.insert(corps.find("ville.") + 6, "<a href=\"#n1\" epub:type=\"noteref\">1</a>");
        corps += "</p></section>";
        membres.push_back({"OEBPS/" + href, page(corps)});
        items.push_back({id, href});
        spine.push_back(id);
        nav += "<li><a href=\"" + href + "\">" + chapitres[i].first + "</a></li>";
    }
    membres.push_back({"OEBPS/nav.xhtml", nav + "</ol></nav>" + std::string("</body></html>")});
    membres.push_back({"OEBPS/content.opf", paquet(items, spine)});
    ecrireZip(chemin, membres);
}

std::vector<std::int16_t> echantillons(const fs::path& f) { return essai::lireSon(f).echantillons; }

TEST(livres, html_et_markdown_en_texte) {
    const struct {
        const char* quoi;
        bool html;
        std::string entree, texte;
    } cas[] = {
        {"blocks, entities, what is not read", true,
         "<html><head><title>T</title><style>p{}</style><script>var a = 1;</script></head><body>"
         "<h1>Titre &amp; suite</h1><p>Un   paragraphe\n<b>gras</b> &eacute;crit<sup><a href=\"#n\" "
         "role=\"doc-noteref\">1</a></sup>.</p><ul><li>un</li><li>deux</li></ul><p hidden>caché</p>"
         "<div>ligne<br/>deux</div><pre><code>code();</code></pre><table><tr><td>a</td><td>b</td></tr></table>"
         "</body></html>",
         "Titre & suite\n\nUn paragraphe gras écrit.\n\nun\n\ndeux\n\nligne\ndeux\n\na\n\nb\n"},
        {"a page not well formed", true, "<p>Un <i>mot<p>Deux</b> mots", "Un mot\n\nDeux mots\n"},
        {"no page at all", true, "", ""},
        {"a DOCTYPE's internal subset, not read", true,
         "<!DOCTYPE html [<!ENTITY b \"aaaa\">]><html><body><p>Bonjour.</p></body></html>", "Bonjour.\n"},
        {"headings, emphasis, lists, links, code", false,
         "---\ntitle: Le livre\n---\n# Titre\n\nDu *texte* et du **gras**, un [lien](http://a.b) et `x`.\n\n"
         "- un\n- deux\n\n```\ncode();\n```\n\n![image](i.png)\n\n> citée\n",
         "Titre\n\nDu texte et du gras, un lien et x.\n\nun\n\ndeux\n\ncitée\n"},
        {"a note's call mark and its text", false, "Un mot[^1] ici.\n\n[^1]: La note.\n", "Un mot ici.\n\nLa note.\n"},
    };
    for (const auto& c : cas) {
        std::string texte;
        if (c.html) {
            EXPECT_TRUE(voxcat::texteDeHtml(c.entree, texte)) << c.quoi;
        } else {
            texte = voxcat::texteDeMarkdown(c.entree);
        }
        EXPECT_EQ(texte, c.texte) << c.quoi;
    }
    std::string titre;
    EXPECT_EQ(voxcat::texteDeMarkdown("---\ntitle: \"Le livre\"\nauthor: Moi\n---\n# Un\n", &titre), "Un\n");
    EXPECT_EQ(titre, "Le livre");
}

// Deep nesting is refused or read within bounds, without recursion.
TEST(livres, imbrication_profonde) {
    const std::size_t n = 100000;
    std::string html, texte;
    for (std::size_t i = 0; i < n; ++i) html += "<div>";
    html += "Bonjour.";
    EXPECT_FALSE(voxcat::texteDeHtml(html, texte));
    std::string md(n, '>');
    md += " Bonjour.\n\n" + std::string(n, '*') + "a" + std::string(n, '*') + "\n" + std::string(n, '[') + "\n";
    EXPECT_EQ(voxcat::texteDeMarkdown(md).rfind("Bonjour.\n\n", 0), 0u);
}

TEST(livres, chemins_dans_l_archive) {
    const struct {
        const char *base, *href, *chemin;
    } cas[] = {
        {"OEBPS/content.opf", "texte/ch1.xhtml#debut", "OEBPS/texte/ch1.xhtml"},
        {"OEBPS/content.opf", "../ch%201.xhtml", "ch 1.xhtml"},
        {"OEBPS/texte/nav.xhtml", "./a/../b.xhtml", "OEBPS/texte/b.xhtml"},
        {"OEBPS/content.opf", "../../etc/passwd", ""},
        {"OEBPS/content.opf", "/etc/passwd", ""},
        {"OEBPS/content.opf", "file:///etc/passwd", ""},
        {"OEBPS/content.opf", "%2e%2e/%2e%2e/x", ""},
        {"content.opf", "a%00b", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(voxcat::cheminDansArchive(c.base, c.href), c.chemin) << c.href;
}

// An HTML page and a Markdown text sound as their plain text does, whether
// named by extension or by -t from standard input.
TEST(livres, pages_comme_leur_texte) {
    Dossier d;
    d.ecrire("page.html", "<html><head><title>T</title><script>x()</script></head><body><h2>Le matin</h2>"
                          "<p>Il fait&nbsp;beau, l&#39;air est doux.</p><ul><li>Du pain</li><li>du lait</li></ul>"
                          "</body></html>");
    d.ecrire("page.txt", "Le matin\n\nIl fait\u00a0beau, l'air est doux.\n\nDu pain\n\ndu lait\n");
    d.ecrire("texte.md", "# Le matin\n\nIl fait *beau*, l'air est [doux](http://a.b).\n\n- Du pain\n- du lait\n");
    d.ecrire("texte.txt", "Le matin\n\nIl fait beau, l'air est doux.\n\nDu pain\n\ndu lait\n");
    for (const char* f : {"page", "texte"}) {
        const std::string ext = std::string(f) == "page" ? ".html" : ".md";
        ASSERT_EQ(dire({std::string(f) + ".txt", "-o", "attendu.wav"}, d.chemin()).statut, 0);
        const auto r = dire({std::string(f) + ext, "-o", "dit.wav"}, d.chemin());
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_EQ(d.lire("dit.wav"), d.lire("attendu.wav")) << f;
        const auto t = essai::lancer("/bin/sh",
                                     {"-c", std::string("'" DIRE_BIN "' -v '") + voix + "' -t " +
                                                (ext == ".md" ? "markdown" : "html") + " -o stdin.wav < " + f + ext},
                                     d.chemin());
        EXPECT_EQ(t.statut, 0) << t.erreurs;
        EXPECT_EQ(d.lire("stdin.wav"), d.lire("attendu.wav")) << f << " -t";
    }
}

// ffprobe's chapters: title and start (in s) of each.
std::vector<std::pair<std::string, double>> chapitresLus(const fs::path& f, const fs::path& d) {
    const auto r = essai::lancer(FFPROBE, {"-v", "error", "-show_chapters", "-of", "csv=p=0", f.string()}, d);
    std::vector<std::pair<std::string, double>> lus;
    std::size_t debut = 0;
    // id,time_base,start,start_time,end,end_time,title
    while (debut < r.sortie.size()) {
        const std::size_t fin = r.sortie.find('\n', debut);
        const std::string ligne = r.sortie.substr(debut, fin - debut);
        debut = fin == std::string::npos ? r.sortie.size() : fin + 1;
        std::vector<std::string> champs;
        std::size_t a = 0;
        for (std::size_t b; (b = ligne.find(',', a)) != std::string::npos; a = b + 1) champs.push_back(ligne.substr(a, b - a));
        champs.push_back(ligne.substr(a));
        if (champs.size() >= 7) lus.push_back({champs[6], std::stod(champs[3])});
    }
    return lus;
}

// Each chapter in order, its title a chapter mark a real reader lists, its
// samples those of dire on that chapter's plain text; in a directory, one
// file per chapter and a playlist.
TEST(livres, epub_en_livre_audio) {
    Dossier d;
    ecrireLivre(d / "livre.epub");
    std::vector<std::vector<std::int16_t>> attendus;
    for (std::size_t i = 0; i < chapitres.size(); ++i) {
        d.ecrire("ch.txt", chapitres[i].second);
        ASSERT_EQ(dire({"ch.txt", "-o", "ch" + std::to_string(i) + ".wav"}, d.chemin()).statut, 0);
        attendus.push_back(echantillons(d / ("ch" + std::to_string(i) + ".wav")));
    }
    // The book in one file: the chapters one after another.
    auto r = dire({"livre.epub", "-o", "livre.wav"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    std::vector<std::int16_t> tout;
    for (const auto& a : attendus) tout.insert(tout.end(), a.begin(), a.end());
    EXPECT_TRUE(echantillons(d / "livre.wav") == tout);

    for (const char* format : {"flac", "m4b", "mp3", "opus"}) {
        const std::string nom = std::string("livre.") + format;
        r = dire({"livre.epub", "-o", nom}, d.chemin());
        ASSERT_EQ(r.statut, 0) << format << r.erreurs;
        EXPECT_FALSE(fs::exists(d / (nom + ".parties"))) << format;
        const auto lus = chapitresLus(d / nom, d.chemin());
        ASSERT_EQ(lus.size(), chapitres.size()) << format;
        double debut = 0;
        for (std::size_t i = 0; i < lus.size(); ++i) {
            EXPECT_EQ(lus[i].first, chapitres[i].first) << format;
            EXPECT_NEAR(lus[i].second, debut, 0.002) << format << " " << i;
            debut += attendus[i].size() / 44100.0;
        }
        const auto tags = essai::lancer(
            FFPROBE, {"-v", "error", "-show_entries", "format_tags=title,artist:stream_tags=title,artist", "-of",
                        "default=nw=1", (d / nom).string()},
            d.chemin());
        EXPECT_NE(tags.sortie.find("title=Contes du matin"), std::string::npos) << format << tags.sortie;
        EXPECT_NE(tags.sortie.find("artist=Jeanne Martin"), std::string::npos) << format << tags.sortie;
    }
    // FLAC is lossless: the book's samples are the chapters'.
    EXPECT_TRUE(echantillons(d / "livre.flac") == tout);

    r = dire({"livre.epub", "-o", "dossier/"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const char* const noms[] = {"001 Le réveil.wav", "002 La route.wav", "003 Le retour.wav"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(echantillons(d / "dossier" / noms[i]) == attendus[i]) << noms[i];
    EXPECT_EQ(d.lire("dossier/livre.m3u").rfind("#EXTM3U\n#PLAYLIST:Contes du matin\n#EXTINF:", 0), 0u);
    EXPECT_NE(d.lire("dossier/livre.m3u").find(",La route\n002 La route.wav\n"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "dossier"), fs::directory_iterator()), 4);
}

// A book that is not one, or is hostile: a clear error, nothing written.
TEST(livres, epub_hostiles) {
    const std::string bonjour = page("<p>Bonjour.</p>");
    const std::string mimetype = "application/epub+zip";
    const std::string bombe(64u << 20, 'a');  // inflates from a few tens of KB
    const std::string lol =
        "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
        "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
        "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>";
    std::string lols = paquet({{"a", "a.xhtml"}}, {"a"}, lol);
    lols.replace(lols.find("Contes du matin"), 15, "&g;");
    std::string profond = "<html><body>";
    for (int i = 0; i < 100000; ++i) profond += "<div>";
    profond += "Bonjour.";
    const struct {
        const char* quoi;
        std::vector<std::pair<std::string, std::string>> membres;
        const char* message;
    } cas[] = {
        {"a spine naming a missing file", {{"OEBPS/content.opf", paquet({{"a", "a.xhtml"}}, {"a"})}}, "manque dans l'archive"},
        {"a spine naming itself", {{"OEBPS/content.opf", paquet({{"a", "content.opf"}}, {"a"})}}, "se nomme elle-même"},
        {"an absolute path", {{"OEBPS/content.opf", paquet({{"a", "/etc/passwd"}}, {"a"})}}, "hors de l'archive"},
        {"a path above the root",
         {{"OEBPS/content.opf", paquet({{"a", "../../a.xhtml"}}, {"a"})}, {"a.xhtml", bonjour}},
         "hors de l'archive"},
        {"an id the manifest lacks", {{"OEBPS/content.opf", paquet({}, {"x"})}}, "que le paquet ne décrit pas"},
        {"a ZIP bomb",
         {{"OEBPS/content.opf", paquet({{"a", "a.xhtml"}}, {"a"})}, {"OEBPS/a.xhtml", bombe}},
         "trop grand (plus de 16 Mo)"},
        {"entities that expand", {{"OEBPS/content.opf", lols}, {"OEBPS/a.xhtml", bonjour}}, "n'est pas du XML bien formé"},
        {"nesting 10^5 deep", {{"OEBPS/content.opf", paquet({{"a", "a.xhtml"}}, {"a"})}, {"OEBPS/a.xhtml", profond}},
         "imbriquent plus de 256 fois"},
        {"no package", {}, "container.xml » manque"},
    };
    for (const auto& c : cas) {
        Dossier d;
        std::vector<std::pair<std::string, std::string>> membres = {{"mimetype", mimetype}};
        if (std::string(c.quoi) != "no package") membres.push_back({"META-INF/container.xml", conteneur});
        membres.insert(membres.end(), c.membres.begin(), c.membres.end());
        ecrireZip(d / "livre.epub", membres);
        for (const char* sortie : {"livre.wav", "livre.m4b", "dossier/"}) {
            const auto r = dire({"livre.epub", "-o", sortie}, d.chemin());
            EXPECT_EQ(r.statut, 1) << c.quoi << " " << sortie;
            EXPECT_NE(r.erreurs.find(c.message), std::string::npos) << c.quoi << ": " << r.erreurs;
            EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 1) << c.quoi;
        }
    }
    Dossier d;
    d.ecrire("pas.epub", "Bonjour.");
    const auto r = dire({"pas.epub", "-o", "x.wav"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "dire: pas.epub : ce n'est pas une archive ZIP, ce que tout EPUB est\n");
    // XML's external entity is not fetched: the title keeps no trace of it.
    voxcat::Epub epub;
    std::string erreur;
    ecrireZip(d / "xxe.epub",
              {{"mimetype", mimetype},
               {"META-INF/container.xml", conteneur},
               {"OEBPS/content.opf", [&] {
                    std::string p = paquet({{"a", "a.xhtml"}}, {"a"}, "<!DOCTYPE package [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>");
                    p.replace(p.find("Contes du matin"), 15, "Titre &x;");
                    return p;
                }()},
               {"OEBPS/a.xhtml", bonjour}});
    ASSERT_TRUE(epub.ouvrir((d / "xxe.epub").string(), erreur)) << erreur;
    EXPECT_EQ(epub.titre(), "Titre");
}

// Killed in its third chapter, a book goes on with --reprendre from there
// and ends as it would have without the kill.
TEST(livres, reprise_apres_un_kill) {
    Dossier d;
    std::vector<std::pair<std::string, std::string>> membres = {{"mimetype", "application/epub+zip"},
                                                                {"META-INF/container.xml", conteneur}};
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<std::string> spine;
    for (int i = 1; i <= 4; ++i) {
        std::string p = "<h1>Chapitre " + std::to_string(i) + "</h1>";
        for (int k = 0; k < 30; ++k) p += "<p>Le chat dort sur le canapé pendant que la pluie tombe sur la ville.</p>";
        membres.push_back({"OEBPS/c" + std::to_string(i) + ".xhtml", page(p)});
        items.push_back({"c" + std::to_string(i), "c" + std::to_string(i) + ".xhtml"});
        spine.push_back("c" + std::to_string(i));
    }
    membres.push_back({"OEBPS/nav.xhtml", page("<p>table</p>")});
    membres.push_back({"OEBPS/content.opf", paquet(items, spine)});
    ecrireZip(d / "livre.epub", membres);
    ASSERT_EQ(dire({"livre.epub", "-o", "entier.flac"}, d.chemin()).statut, 0);

    fs::create_directory(d / "livre.flac.parties");
    {
        essai::EnFond f(DIRE_BIN, {"-v", voix, "livre.epub", "-o", "livre.flac"}, d.chemin());
        ASSERT_FALSE(f.arreterALApparition(d / "livre.flac.parties", "0002.flac", 60).empty());
        kill(-f.pid(), SIGKILL);
        f.attendreFin(10);
    }
    EXPECT_FALSE(fs::exists(d / "livre.flac"));
    EXPECT_TRUE(fs::exists(d / "livre.flac.parties" / "0001.flac"));
    EXPECT_FALSE(fs::exists(d / "livre.flac.parties" / "0004.flac"));
    // Parts said otherwise are not taken up.
    auto r = dire({"--reprendre", "--vitesse", "1.5", "livre.epub", "-o", "livre.flac"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("ceux d'un autre texte"), std::string::npos) << r.erreurs;
    r = dire({"--reprendre", "livre.epub", "-o", "livre.flac"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_FALSE(fs::exists(d / "livre.flac.parties"));
    EXPECT_TRUE(echantillons(d / "livre.flac") == echantillons(d / "entier.flac"));
    EXPECT_EQ(chapitresLus(d / "livre.flac", d.chemin()).size(), 4u);
}

}  // namespace
