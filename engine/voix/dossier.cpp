// SPDX-License-Identifier: GPL-3.0-or-later
// Working directories laid out from a voice: the one implementation behind
// voxcat-layout, scripts/layout.sh and dire.
#include "dossier.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "document.h"
#include "epeler.h"
#include "faute.h"
#include "fichier.h"
#include "marques.h"

namespace fs = std::filesystem;

namespace voxcat {

namespace {

// Resolves the /proc/self/exe link, so the result depends neither on the current directory nor on
// how the program was called. On failure the path is empty, and what callers join to it becomes
// relative to the current directory.
fs::path dossierDuProgramme() {
    std::error_code e;
    const fs::path soi = fs::read_symlink("/proc/self/exe", e);
    return e ? fs::path() : soi.parent_path();
}

// Makes a file at vers with faire (a copy or a link); whatever is already at
// the name is replaced, not written through: a link left by an earlier layout
// points into the voice. It is removed only when found, since a fresh
// directory (each dire run) has nothing to remove. A failure names nom.
template <typename Faire>
bool poserA(const fs::path& vers, const fs::path& nom, Faire faire, std::string& erreur) {
    // The error code decides each step: faire runs first, and only file_exists leads to a removal
    // and a second try. fs::remove takes away a link itself, not what it points to. The second
    // faire overwrites the result of the removal, so a name that could not be freed is still
    // reported, as the failure of that second try.
    std::error_code e;
    faire(e);
    if (e == std::errc::file_exists) {
        fs::remove(vers, e);
        faire(e);
    }
    if (e) {
        erreur = messageFichier(nom.string(), e.message());
        return false;
    }
    return true;
}

bool copier(const fs::path& de, const fs::path& vers, std::string& erreur) {
    // copy_file is called without an overwrite option so that an existing target yields
    // file_exists, which poserA relies on. Errors name the source here, but the link in lier.
    return poserA(vers, de, [&](std::error_code& e) { fs::copy_file(de, vers, e); }, erreur);
}

// cible is stored as written and resolved from the link's own directory: pass an absolute path, or
// a name relative to where nom lies.
bool lier(const fs::path& cible, const fs::path& nom, std::string& erreur) {
    return poserA(nom, nom, [&](std::error_code& e) { fs::create_symlink(cible, nom, e); }, erreur);
}

bool creerDossier(const fs::path& d, std::string& erreur) {
    std::error_code e;
    // A directory already there is no error, so laying out again over an earlier layout works.
    fs::create_directories(d, e);
    if (e) {
        erreur = messageFichier(d.string(), e.message());
        return false;
    }
    return true;
}

}  // namespace

namespace {

std::mutex verrouDossierFixe;

std::string& dossierFixe() {
    static std::string d;
    return d;
}

}  // namespace

void fixerDossierDesVoix(const std::string& dossier) {
    std::lock_guard<std::mutex> garde(verrouDossierFixe);
    dossierFixe() = dossier;
}

std::string dossierDesVoix() {
    {
        std::lock_guard<std::mutex> garde(verrouDossierFixe);
        if (!dossierFixe().empty()) return dossierFixe();
    }
    const fs::path voisin = (dossierDuProgramme() / ".." / "share" / "voxcat" / "voix").lexically_normal();
    std::error_code e;
    return fs::is_directory(voisin, e) ? voisin.string() : VOXCAT_DONNEES;
}

std::string dossierDesVoixPersonnelles() {
    // A relative XDG_DATA_HOME is to be ignored, as the XDG base directories say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / "voxcat" / "voix").string();
    const char* maison = std::getenv("HOME");
    if (maison && *maison) return (fs::path(maison) / ".local" / "share" / "voxcat" / "voix").string();
    // Empty means no personal place at all; voixNommee and listerVoix test for it before joining a
    // name.
    return "";
}

// The quick test, on one file only; defautDeVoix does the full one.
bool estUneVoix(const std::string& dossier) {
    std::error_code e;
    return fs::is_regular_file(fs::path(dossier) / "espace.dp", e);
}

// Lists the directory once into a set, then compares it with the units expected, up to 677 (26 x
// 26 pairs and the space). Pairs are judged by presence alone; only espace.dp is read. An empty
// answer means no defect was found.
std::string defautDeVoix(const std::string& dossier) {
    std::set<std::string> presentes;
    std::error_code e;
    for (fs::directory_iterator it(dossier, e), fin; !e && it != fin; it.increment(e)) {
        // Kept apart from e, so that one entry whose type cannot be told counts as absent instead
        // of making the whole directory unreadable.
        std::error_code ignore;
        if (it->is_regular_file(ignore)) presentes.insert(it->path().filename().string());
    }
    if (e) return "illisible (" + e.message() + ")";
    // The units the voice has: the space, and the pairs its build marked (a
    // voice built on a smaller sound table has fewer), else every pair.
    MarquesVoix marques;
    std::string erreur;
    if (!marques.charger(dossier, erreur)) return "illisible (" + erreur + ")";
    std::vector<std::string> attendues{"espace.dp"};
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            if (marques.vide() || marques.unite(a, b)) attendues.push_back(std::string{a, b} + ".dp");
    std::vector<std::string> manquent;
    for (const std::string& u : attendues)
        if (!presentes.count(u)) manquent.push_back(u);
    // Everything missing means some other directory, not a voice left half made.
    if (manquent.size() == attendues.size()) return "pas une voix (aucune unité .dp)";
    if (!manquent.empty()) {
        std::string noms;
        // At most three names are given, in the order expected: with ab, ac, ad and ae missing out
        // of 677, the text reads "4 unités sur 677 manquent : ab.dp, ac.dp, ad.dp, …".
        for (std::size_t i = 0; i < manquent.size() && i < 3; ++i) noms += (i ? ", " : "") + manquent[i];
        if (manquent.size() > 3) noms += ", …";
        const bool une = manquent.size() == 1;
        return "à moitié faite (" + std::to_string(manquent.size()) + (une ? " unité sur " : " unités sur ") +
               std::to_string(attendues.size()) + (une ? " manque : " : " manquent : ") + noms + ")";
    }
    // Listed is not yet readable: the one unit every text starts with.
    std::vector<unsigned char> espace;
    std::string raison;
    if (!lireFichierVoix((fs::path(dossier) / "espace.dp").string(), maxOctetsUnite, espace, raison))
        return "illisible (espace.dp : " + raison + ")";
    return "";
}

std::string defautDeNom(const std::string& nom) {
    if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos)
        return "« " + nom + " » n'est pas un nom de voix";
    for (const char c : nom)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "un nom de voix ne contient pas de caractère de contrôle (saut de ligne, tabulation…)";
    return "";
}

VoixTrouvee voixNommee(const std::string& nom) {
    VoixTrouvee v;
    v.nom = v.dossier = nom;
    if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos) return v;
    std::error_code e;
    const std::string personnelles = dossierDesVoixPersonnelles();
    const fs::path installee = fs::path(dossierDesVoix()) / nom;
    const bool estInstallee = fs::is_directory(installee, e);
    if (!personnelles.empty() && fs::is_directory(fs::path(personnelles) / nom, e)) {
        v.dossier = (fs::path(personnelles) / nom).string();
        v.lieu = LieuVoix::personnelle;
        v.cacheInstallee = estInstallee;
    } else if (estInstallee) {
        v.dossier = installee.string();
        v.lieu = LieuVoix::installee;
    } else {
        return v;
    }
    v.defaut = defautDeNom(nom);
    if (v.defaut.empty()) v.defaut = defautDeVoix(v.dossier);
    return v;
}

// Tries the readings in order. For "alto": ./alto if it holds espace.dp, then the voice named
// alto, then ./alto as a bare directory, else unknown. A path comes back without its defaut filled
// in, even if nothing is there.
VoixTrouvee chercherVoix(const std::string& nomOuDossier) {
    VoixTrouvee v;
    v.nom = v.dossier = nomOuDossier;
    if (nomOuDossier.empty()) return v;
    v.lieu = LieuVoix::chemin;
    std::error_code e;
    // A directory here that holds a voice is what was meant, as a path is.
    if (nomOuDossier.find('/') != std::string::npos || estUneVoix(nomOuDossier)) return v;
    const VoixTrouvee nommee = voixNommee(nomOuDossier);
    if (nommee.lieu != LieuVoix::inconnue) return nommee;
    if (!fs::is_directory(nomOuDossier, e)) v.lieu = LieuVoix::inconnue;
    return v;
}

// For an unknown name this is the name itself, which poserVoix then refuses for want of espace.dp.
std::string trouverVoix(const std::string& nomOuDossier) { return chercherVoix(nomOuDossier).dossier; }

std::vector<VoixTrouvee> listerVoix() {
    // The set sorts the names and merges those found in both places; voixNommee then picks which
    // of the two each name stands for.
    std::set<std::string> noms;
    for (const std::string& lieu : {dossierDesVoixPersonnelles(), dossierDesVoix()}) {
        std::error_code e;
        if (lieu.empty()) continue;
        for (fs::directory_iterator it(lieu, e), fin; !e && it != fin; it.increment(e)) {
            std::error_code ignore;
            const std::string nom = it->path().filename().string();
            // Hidden directories are no one's voice.
            if (nom[0] != '.' && it->is_directory(ignore)) noms.insert(nom);
        }
    }
    std::vector<VoixTrouvee> voix;
    for (const std::string& nom : noms) voix.push_back(voixNommee(nom));
    return voix;
}

std::string presenterVoix(const std::vector<VoixTrouvee>& voix) {
    // Columns counted in characters, not bytes: names may be accented.
    const auto largeur = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xc0) != 0x80;
        return n;
    };
    // A name is data: its control characters shown escaped, as ls -b does,
    // so that a line feed or an escape in a folder's name neither breaks the
    // list nor reaches the terminal.
    const auto visible = [](const std::string& s) {
        std::string v;
        for (unsigned char c : s) {
            if (c >= 0x20 && c != 0x7f) {
                v += static_cast<char>(c);
            } else {
                char e[8];
                std::snprintf(e, sizeof e, c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\x%02X", c);
                v += e;
            }
        }
        return v;
    };
    std::size_t colonne = 0;
    for (const VoixTrouvee& v : voix) colonne = std::max(colonne, largeur(visible(v.nom)));
    std::string texte;
    for (const VoixTrouvee& v : voix) {
        const std::string lieu = v.lieu == LieuVoix::personnelle ? "personnelle" : "installée";
        const std::string nom = visible(v.nom);
        texte += nom + std::string(colonne + 2 - largeur(nom), ' ') + lieu + std::string(13 - largeur(lieu), ' ') +
                 visible(v.dossier);
        if (v.cacheInstallee) texte += "  (à la place de l'installée)";
        if (!v.defaut.empty()) texte += "  inutilisable : " + v.defaut;
        texte += '\n';
    }
    return texte;
}

VoixTrouvee chercherVoixParDefaut() {
    const char* env = std::getenv("VOXCAT_VOIX");
    // The variable may hold a name or a path. The built-in name below goes through voixNommee
    // alone, so a directory of that name in the current one is not taken for it.
    if (env && *env) return chercherVoix(env);
    return voixNommee(nomVoixParDefaut);
}

std::string voixParDefaut() { return chercherVoixParDefaut().dossier; }

std::string moteurParDefaut() {
    const fs::path ici = dossierDuProgramme();
    std::error_code e;
    if (fs::exists(ici / "voxcat", e)) return (ici / "voxcat").string();
    // Returned without checking that it exists; a missing engine shows up when it is used, as in
    // preparerDossier's copy.
    return (ici / ".." / "engine" / "voxcat").lexically_normal().string();
}

bool poserVoix(const std::string& voix, const std::string& dossier, bool lierUnites, std::string& erreur) {
    std::error_code e;
    // Made absolute because the links to units are resolved from the directory laid out, not from
    // the current one.
    const fs::path source = fs::absolute(voix, e);
    if (e || !estUneVoix(source.string())) {
        erreur = "Pas de voix dans " + voix + " (espace.dp manque)";
        return false;
    }
    const fs::path d = dossier;
    if (!creerDossier(d, erreur)) return false;
    auto poser = [&](const std::string& unite, const std::string& nom) {
        return lierUnites ? lier(source / unite, d / nom, erreur) : copier(source / unite, d / nom, erreur);
    };
    if (!poser("espace.dp", " .dp")) return false;
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            const std::string paire{a, b};
            if (!poser(paire + ".dp", paire + ".dp")) return false;
            const char A = static_cast<char>(a - 'a' + 'A'), B = static_cast<char>(b - 'a' + 'A');
            // Each pair answers to four spellings: ab.dp is the unit, and Ab.dp, aB.dp and AB.dp
            // link to it. The target is a bare name in the same directory, so these links survive
            // a move of that directory.
            for (const std::string& autre : {std::string{A, b}, std::string{a, B}, std::string{A, B}})
                if (!lier(paire + ".dp", d / (autre + ".dp"), erreur)) return false;
        }
    }
    return true;
}

bool preparerDossier(const std::string& dossier, const std::string& voix, const std::string& moteur,
                     std::string& erreur) {
    if (!poserVoix(voix, dossier, false, erreur)) return false;
    const fs::path temps = fs::path(dossier) / "temps";
    std::error_code e;
    if (!creerDossier(temps, erreur)) return false;
    if (!copier(moteur, temps / "voxcat", erreur)) return false;
    fs::permissions(temps / "voxcat", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, e);
    // The sample: the voice's text in ordinary French, and its respelling,
    // which voxcat speaks. Texts already there are kept.
    if (!fs::exists(temps / "texte.txt", e) && !copier(fs::path(voix) / "exemple.txt", temps / "texte.txt", erreur))
        return false;
    if (fs::exists(temps / "vocal.txt", e)) return true;
    std::string texte, paires;
    if (!lireEntier((temps / "texte.txt").string(), texte)) {
        erreur = messageFichier((temps / "texte.txt").string());
        return false;
    }
    // Through the lexicons and the normalisation, as epeler respells it.
    std::string ignore;
    if (!epeler(preparerTexte(texte, lexiqueParDefaut(ignore).get()), paires, erreur)) return false;
    const std::string vocal = (temps / "vocal.txt").string();
    if (!remplacerFichier(vocal, [&](std::FILE* sortie) {
            return std::fwrite(paires.data(), 1, paires.size(), sortie) == paires.size();
        })) {
        erreur = messageFichier(vocal);
        return false;
    }
    return true;
}

namespace {

std::filesystem::file_time_type quand(const std::string& chemin) {
    std::error_code e;
    const auto t = std::filesystem::last_write_time(chemin, e);
    return e ? std::filesystem::file_time_type::min() : t;
}

std::string cheminLexiqueInstalle() {
    return (std::filesystem::path(dossierDesVoix()) / ".." / "lexique.txt").lexically_normal().string();
}

}  // namespace

std::string cheminLexiqueUtilisateur() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') return (std::filesystem::path(xdg) / "voxcat" / "lexique.txt").string();
    const char* maison = std::getenv("HOME");
    if (maison && *maison) return (std::filesystem::path(maison) / ".config" / "voxcat" / "lexique.txt").string();
    return "";
}

std::shared_ptr<const Lexique> lexiqueParDefaut(std::string& erreurs) {
    static std::mutex verrou;
    static std::shared_ptr<const Lexique> lu;
    static std::string chemins, fautes;
    static std::filesystem::file_time_type temps[2];
    const std::string installe = cheminLexiqueInstalle(), utilisateur = cheminLexiqueUtilisateur();
    const std::filesystem::file_time_type t[2] = {quand(installe), quand(utilisateur)};
    std::lock_guard<std::mutex> garde(verrou);
    if (!lu || chemins != installe + '\n' + utilisateur || t[0] != temps[0] || t[1] != temps[1]) {
        auto l = std::make_shared<Lexique>();
        fautes.clear();
        l->charger(installe, fautes, true);
        if (!utilisateur.empty()) l->charger(utilisateur, fautes, true);
        lu = l;
        chemins = installe + '\n' + utilisateur;
        temps[0] = t[0];
        temps[1] = t[1];
    }
    erreurs = fautes;
    return lu;
}

}  // namespace voxcat
