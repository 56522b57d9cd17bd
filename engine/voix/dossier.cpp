// SPDX-License-Identifier: GPL-3.0-or-later
// Working directories laid out from a voice: the one implementation behind
// voxcat-layout, scripts/layout.sh and dire.
#include "dossier.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "epeler.h"
#include "faute.h"
#include "fichier.h"

namespace fs = std::filesystem;

namespace voxcat {

namespace {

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
    return poserA(vers, de, [&](std::error_code& e) { fs::copy_file(de, vers, e); }, erreur);
}

bool lier(const fs::path& cible, const fs::path& nom, std::string& erreur) {
    return poserA(nom, nom, [&](std::error_code& e) { fs::create_symlink(cible, nom, e); }, erreur);
}

bool creerDossier(const fs::path& d, std::string& erreur) {
    std::error_code e;
    fs::create_directories(d, e);
    if (e) {
        erreur = messageFichier(d.string(), e.message());
        return false;
    }
    return true;
}

}  // namespace

std::string dossierDesVoix() {
    return (dossierDuProgramme() / ".." / "share" / "voxcat" / "voix").lexically_normal().string();
}

std::string voixParDefaut() {
    const char* env = std::getenv("VOXCAT_VOIX");
    if (env && *env) return trouverVoix(env);
    return (fs::path(dossierDesVoix()) / nomVoixParDefaut).string();
}

bool estUneVoix(const std::string& dossier) {
    std::error_code e;
    return fs::is_regular_file(fs::path(dossier) / "espace.dp", e);
}

std::string trouverVoix(const std::string& nomOuDossier) {
    std::error_code e;
    if (nomOuDossier.empty() || fs::is_directory(nomOuDossier, e)) return nomOuDossier;
    const fs::path installee = fs::path(dossierDesVoix()) / nomOuDossier;
    if (nomOuDossier.find('/') == std::string::npos && nomOuDossier != "." && nomOuDossier != ".." &&
        fs::is_directory(installee, e))
        return installee.string();
    return nomOuDossier;
}

std::vector<std::string> listerVoix() {
    std::vector<std::string> noms;
    std::error_code e;
    for (fs::directory_iterator it(dossierDesVoix(), e), fin; !e && it != fin; it.increment(e))
        if (estUneVoix(it->path().string())) noms.push_back(it->path().filename().string());
    std::sort(noms.begin(), noms.end());
    return noms;
}

std::string moteurParDefaut() {
    const fs::path ici = dossierDuProgramme();
    std::error_code e;
    if (fs::exists(ici / "voxcat", e)) return (ici / "voxcat").string();
    return (ici / ".." / "engine" / "voxcat").lexically_normal().string();
}

bool poserVoix(const std::string& voix, const std::string& dossier, bool lierUnites, std::string& erreur) {
    std::error_code e;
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
    if (!epeler(texte, paires, erreur)) return false;
    const std::string vocal = (temps / "vocal.txt").string();
    if (!remplacerFichier(vocal, [&](std::FILE* sortie) {
            return std::fwrite(paires.data(), 1, paires.size(), sortie) == paires.size();
        })) {
        erreur = messageFichier(vocal);
        return false;
    }
    return true;
}

}  // namespace voxcat
