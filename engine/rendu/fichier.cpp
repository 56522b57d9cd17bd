// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once, replaced whole or not at all (written beside, then renamed into place).
#include "fichier.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace voxcat {

namespace {

// mkstemp makes its file 0600 whatever the umask: the final mode is set by hand.
mode_t modeVoulu(const std::string& nom) {
    struct stat existant;
    if (stat(nom.c_str(), &existant) == 0) return existant.st_mode & 07777;
    const mode_t masque = umask(0);  // the only way to read it
    umask(masque);
    return 0666 & ~masque;
}

}  // namespace

bool lireTout(std::FILE* f, std::string& contenu) {
    contenu.clear();
    char bloc[1 << 16];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, f)) > 0) contenu.append(bloc, lus);
    return !std::ferror(f);
}

bool lireEntier(const std::string& nom, std::string& contenu) {
    std::FILE* f = std::fopen(nom.c_str(), "rb");
    if (!f) return false;
    const bool lu = lireTout(f, contenu);
    const int erreur = errno;
    std::fclose(f);
    errno = erreur;
    return lu;
}

bool remplacerFichier(const std::string& nom, const std::function<bool(std::FILE*)>& ecrire) {
    std::string temporaire = nom + ".XXXXXX";
    const int fd = mkstemp(temporaire.data());
    if (fd < 0) return false;
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temporaire.c_str());
        return false;
    }
    bool ok = ecrire(f);
    ok = std::fflush(f) == 0 && ok;
    ok = fchmod(fd, modeVoulu(nom)) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temporaire.c_str(), nom.c_str()) == 0;
    if (!ok) unlink(temporaire.c_str());
    return ok;
}

bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire) {
    faute = Faute{};
    if (remplacerFichier(nom, ecrire)) return true;
    if (faute.genre == Faute::aucune) echouer(faute, Faute::fichier, nom);
    return false;
}

}  // namespace voxcat
