// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once, replaced whole or not at all (written beside, then renamed into place).
#include "fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace voxcat {

mode_t modeDeRemplacement(const std::string& nom) {
    struct stat existant;
    // The mask 07777 keeps the setuid, setgid and sticky bits along with the permissions. When
    // stat fails for whatever reason, the umask decides.
    if (stat(nom.c_str(), &existant) == 0) return existant.st_mode & 07777;
    const mode_t masque = umask(0);  // the only way to read it
    umask(masque);
    // With a umask of 022 this gives 0644.
    return 0666 & ~masque;
}

namespace {

const char* genreDeFichier(mode_t mode) {
    if (S_ISDIR(mode)) return "un dossier";
    if (S_ISFIFO(mode)) return "un tube nommé";
    if (S_ISCHR(mode)) return "un périphérique caractère";
    if (S_ISBLK(mode)) return "un périphérique bloc";
    if (S_ISSOCK(mode)) return "une socket";
    return "pas un fichier ordinaire";
}

// On fd, opened without waiting: the system gave the file's size as taille,
// which is only a first guess (the file may grow or shrink meanwhile).
template <typename Octets>
bool lireBorne(int fd, std::uintmax_t taille, std::size_t limite, Octets& contenu, std::string& raison) {
    contenu.clear();
    // A size already over the limit is refused before any memory is taken for it.
    bool ok = taille <= limite;
    int erreur = ok ? 0 : EFBIG;
    // One byte more than the size, where the end shows; the limit holds as the bytes come.
    if (ok) contenu.resize(static_cast<std::size_t>(taille) + 1);
    std::size_t lus = 0;
    while (ok) {
        // For a size of 10 the buffer holds 11: ten bytes arrive, and the next read, with room for
        // one, returns 0 at the end. An eleventh byte fills the buffer instead and shows that the
        // file has grown.
        if (lus == contenu.size()) {
            // A full buffer of limite + 1 bytes proves the file too long; one of exactly limite
            // bytes still passes.
            if (contenu.size() > limite) {
                ok = false;
                erreur = EFBIG;
                break;
            }
            // The size is at most limite here, so the buffer grows by at least one byte and read
            // is never asked for 0 bytes, whose answer would pass for the end.
            contenu.resize(std::min(limite + 1, std::max<std::size_t>(contenu.size() * 2, 4096)));
        }
        const ssize_t n = read(fd, &contenu[lus], contenu.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            erreur = errno;
            raison = std::strerror(erreur);
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            lus += static_cast<std::size_t>(n);
        }
    }
    if (erreur == EFBIG) raison = "plus de " + std::to_string(limite) + " octets";
    if (!ok) {
        contenu.clear();
        contenu.shrink_to_fit();
        // Set last, since the calls above may change errno.
        errno = erreur;
        return false;
    }
    contenu.resize(lus);
    return true;
}

template <typename Octets>
bool lireFichierBorne(const std::string& nom, std::size_t limite, Octets& contenu, std::string& raison) {
    contenu.clear();
    // O_NONBLOCK: opening a FIFO waits for a writer, and a device may wait too.
    const int fd = open(nom.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int erreur = errno;
        raison = std::strerror(erreur);
        errno = erreur;
        return false;
    }
    struct stat st;
    // Asked of the open descriptor, not of the name, so the type checked is that of the very file
    // read even if the name is replaced meanwhile.
    bool ok = fstat(fd, &st) == 0;
    int erreur = errno;
    if (!ok) {
        raison = std::strerror(erreur);
    } else if (!S_ISREG(st.st_mode)) {
        raison = std::string(genreDeFichier(st.st_mode)) + ", pas un fichier ordinaire";
        ok = false;
        erreur = EINVAL;
    } else {
        ok = lireBorne(fd, static_cast<std::uintmax_t>(st.st_size), limite, contenu, raison);
        erreur = errno;
    }
    close(fd);
    // close may have changed errno, which callers use to tell a file that does not exist.
    errno = erreur;
    return ok;
}

}  // namespace

bool lireFichierVoix(const std::string& nom, std::size_t limite, std::string& contenu, std::string& raison) {
    return lireFichierBorne(nom, limite, contenu, raison);
}

bool lireFichierVoix(const std::string& nom, std::size_t limite, std::vector<unsigned char>& contenu,
                     std::string& raison) {
    return lireFichierBorne(nom, limite, contenu, raison);
}

// Neither closes fd nor checks its type; reading starts at its current offset.
bool lireDescripteurVoix(int fd, std::uintmax_t taille, std::size_t limite, std::vector<unsigned char>& contenu,
                         std::string& raison) {
    return lireBorne(fd, taille, limite, contenu, raison);
}

bool lireTout(std::FILE* f, std::string& contenu) {
    contenu.clear();
    char bloc[1 << 16];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, f)) > 0) contenu.append(bloc, lus);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart. What was
    // read before an error stays in contenu.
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
    // In the same directory as nom, because rename cannot cross file systems. mkstemp writes the
    // real name over the X's, for rename and unlink to use.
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
    // With ok on the right, each step up to fclose runs even after a failure, so the stream and
    // its descriptor are always released.
    ok = std::fflush(f) == 0 && ok;
    ok = fchmod(fd, modeDeRemplacement(nom)) == 0 && ok;
    // After fflush, which only hands the bytes to the system, and before rename, so that nom never
    // points to data not yet on disk.
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(temporaire.c_str(), nom.c_str()) == 0;
    if (!ok) unlink(temporaire.c_str());
    return ok;
}

bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire) {
    // Cleared first: a fault left from an earlier call would otherwise be taken below for one that
    // ecrire recorded.
    faute = Faute{};
    if (remplacerFichier(nom, ecrire)) return true;
    if (faute.genre == Faute::aucune) echouer(faute, Faute::fichier, nom);
    return false;
}

}  // namespace voxcat
