// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once within a bound, and written the one way every program writes one.
#include "fichier.h"
#include "utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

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

bool lireTout(std::FILE* f, std::string& contenu, std::size_t limite) {
    contenu.clear();
    char bloc[1 << 16];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, f)) > 0) {
        if (lus > limite - contenu.size()) {
            contenu.clear();
            contenu.shrink_to_fit();
            errno = EFBIG;
            return false;
        }
        contenu.append(bloc, lus);
    }
    return !std::ferror(f);
}

namespace {


// Code units of largeur bytes in the order grand (big-endian) or not, from
// the byte debut (after the mark, when there is one).
bool depuisUnites(std::string& texte, int largeur, bool grand, const char* nomCodage, std::string& raison,
                  std::size_t debut) {
    const auto* p = reinterpret_cast<const unsigned char*>(texte.data());
    const std::size_t n = texte.size();
    if (n % largeur != 0) {
        raison = std::string("texte ") + nomCodage + " tronqué (" + std::to_string(n) + " octets)";
        return false;
    }
    const auto unite = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (int k = 0; k < largeur; ++k) v |= std::uint32_t{p[i + k]} << (8 * (grand ? largeur - 1 - k : k));
        return v;
    };
    std::string u;
    u.reserve(n);
    for (std::size_t i = debut; i < n; i += largeur) {
        std::uint32_t c = unite(i);
        if (largeur == 2 && c >= 0xD800 && c < 0xDC00 && i + 2 < n) {
            const std::uint32_t bas = unite(i + 2);
            if (bas >= 0xDC00 && bas < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (bas - 0xDC00);
                i += 2;
            }
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            char octet[64];
            std::snprintf(octet, sizeof octet, "U+%04X à l'octet %zu", static_cast<unsigned>(c), i);
            raison = std::string("texte ") + nomCodage + " faux : " + octet;
            return false;
        }
        ajouterUtf8(u, c);
    }
    texte.swap(u);
    return true;
}

// UTF-16 without its mark, as some editors save it: where UTF-8 French has
// no NUL, most of its code units are Latin-1, a byte and a NUL, the NUL
// second in little-endian order. 0: not so; else 'l' or 'b'.
char utf16SansMarque(const std::string& texte) {
    const std::size_t n = texte.size();
    if (n < 4 || n % 2 != 0) return 0;
    std::size_t nulSecond = 0, nulPremier = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        if (texte[i] != '\0' && texte[i + 1] == '\0') ++nulSecond;
        if (texte[i] == '\0' && texte[i + 1] != '\0') ++nulPremier;
    }
    // Half the units at least, and hardly any the other way (U+2000, U+0100 are).
    if (nulSecond * 4 >= n && nulPremier * 10 <= nulSecond) return 'l';
    if (nulPremier * 4 >= n && nulSecond * 10 <= nulPremier) return 'b';
    return 0;
}

}  // namespace

bool decoderTexte(std::string& texte, std::string& raison) {
    const auto debut = [&](const char* marque, std::size_t n) { return texte.compare(0, n, marque, n) == 0; };
    // UTF-32's marks first: little-endian UTF-32's begins as UTF-16's does.
    if (debut("\xFF\xFE\0\0", 4)) return depuisUnites(texte, 4, false, "UTF-32LE", raison, 4);
    if (debut("\0\0\xFE\xFF", 4)) return depuisUnites(texte, 4, true, "UTF-32BE", raison, 4);
    if (debut("\xFF\xFE", 2)) return depuisUnites(texte, 2, false, "UTF-16LE", raison, 2);
    if (debut("\xFE\xFF", 2)) return depuisUnites(texte, 2, true, "UTF-16BE", raison, 2);
    if (debut("\xEF\xBB\xBF", 3)) texte.erase(0, 3);
    if (const char ordre = utf16SansMarque(texte))
        return depuisUnites(texte, 2, ordre == 'b', ordre == 'b' ? "UTF-16BE" : "UTF-16LE", raison, 0);
    return true;
}

bool lireEntier(const std::string& nom, std::string& contenu, std::size_t limite) {
    std::FILE* f = std::fopen(nom.c_str(), "rb");
    if (!f) return false;
    const bool lu = lireTout(f, contenu, limite);
    const int erreur = errno;
    std::fclose(f);
    errno = erreur;
    return lu;
}

namespace {

// The names outputs have for a moment while they are linked into place, for
// the signal handler to remove; a slot is free when its flag is 0.
constexpr int nbNomsEnCours = 8;
char nomsEnCours[nbNomsEnCours][PATH_MAX + 16];
volatile std::sig_atomic_t nomsPoses[nbNomsEnCours] = {};

int poserNom(const std::string& nom) {
    for (int k = 0; k < nbNomsEnCours; ++k)
        if (!nomsPoses[k]) {
            std::snprintf(nomsEnCours[k], sizeof nomsEnCours[k], "%s", nom.c_str());
            nomsPoses[k] = 1;
            return k;
        }
    return -1;
}

void oterNom(int& k) {
    if (k >= 0) nomsPoses[k] = 0;
    k = -1;
}

constexpr int signauxDeFin[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2};

// The new directory being written, for the signal handler to remove.
char dossierEnCours[PATH_MAX];
volatile std::sig_atomic_t dossierPose = 0;

// Removes a directory of files with what a signal handler may call: the
// raw getdents64 system call, unlinkat, rmdir.
void retirerDossierPlat(const char* chemin) {
    const int fd = open(chemin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        alignas(8) char bloc[4096];
        // Read again from the start while a pass removes something.
        for (bool retire = true; retire;) {
            retire = false;
            lseek(fd, 0, SEEK_SET);
            long n;
            while ((n = syscall(SYS_getdents64, fd, bloc, sizeof bloc)) > 0) {
                for (long i = 0; i < n;) {
                    // struct linux_dirent64: d_ino (8), d_off (8), d_reclen (2), d_type (1), d_name
                    unsigned short longueur;
                    std::memcpy(&longueur, bloc + i + 16, sizeof longueur);
                    const char* nom = bloc + i + 19;
                    if (std::strcmp(nom, ".") != 0 && std::strcmp(nom, "..") != 0 && unlinkat(fd, nom, 0) == 0)
                        retire = true;
                    i += longueur;
                }
            }
        }
        close(fd);
    }
    rmdir(chemin);
}

extern "C" void finParSignal(int signal) {
    for (int k = 0; k < nbNomsEnCours; ++k)
        if (nomsPoses[k]) unlink(nomsEnCours[k]);
    if (dossierPose) retirerDossierPlat(dossierEnCours);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    if (barre == std::string::npos) return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

// Where an output's name leads, its links followed one by one. enPlace when
// it is to be written where it is: not a regular file, or reached through
// /proc. descripteur: the descriptor a name such as /dev/stdout or /dev/fd/N
// is, else -1. False with errno on a loop of links.
bool suivreLiens(const std::string& nom, std::string& chemin, bool& enPlace, int& descripteur) {
    enPlace = false;
    descripteur = -1;
    chemin = nom;
    for (int sauts = 0; sauts <= 40; ++sauts) {
        char vrai[PATH_MAX];
        if (realpath(dossierDe(chemin).c_str(), vrai) && std::strncmp(vrai, "/proc/", 6) == 0) {
            enPlace = true;
            const std::string fd = "/proc/" + std::to_string(getpid()) + "/fd";
            const std::string base = chemin.substr(chemin.rfind('/') + 1);
            if (vrai == fd && !base.empty() && base.size() < 9 && base.find_first_not_of("0123456789") == std::string::npos)
                descripteur = std::atoi(base.c_str());
            return true;
        }
        struct stat l;
        if (lstat(chemin.c_str(), &l) != 0) return true;  // a new file
        if (!S_ISLNK(l.st_mode)) {
            enPlace = !S_ISREG(l.st_mode);
            return true;
        }
        char lien[PATH_MAX];
        const ssize_t n = readlink(chemin.c_str(), lien, sizeof lien - 1);
        if (n < 0) return true;
        lien[n] = '\0';
        chemin = lien[0] == '/' ? std::string(lien) : dossierDe(chemin) + "/" + lien;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

void surveillerSignaux() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    struct sigaction a {};
    a.sa_handler = finParSignal;
    sigemptyset(&a.sa_mask);
    for (int s : signauxDeFin) {
        struct sigaction avant {};
        if (sigaction(s, nullptr, &avant) == 0 && !(avant.sa_flags & SA_SIGINFO) && avant.sa_handler == SIG_DFL)
            sigaction(s, &a, nullptr);
    }
    struct sigaction xfsz {};
    if (sigaction(SIGXFSZ, nullptr, &xfsz) == 0 && !(xfsz.sa_flags & SA_SIGINFO) && xfsz.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

SortieFichier::~SortieFichier() { abandonner(); }

bool SortieFichier::echec(int erreur) {
    if (erreur_ == 0 && raison_.empty()) {
        erreur_ = erreur ? erreur : EIO;
        raison_ = std::strerror(erreur_);
    }
    errno = erreur_;
    return false;
}

bool SortieFichier::echec(const std::string& raison) {
    if (erreur_ == 0 && raison_.empty()) raison_ = raison;
    return false;
}

void SortieFichier::refuser(const struct stat& st, const std::string& raison) {
    refus_.push_back({st.st_dev, st.st_ino, raison});
}

void SortieFichier::refuser(const std::string& nom, const std::string& raison) {
    struct stat st;
    if (stat(nom.c_str(), &st) == 0) refuser(st, raison);
}

std::vector<SortieFichier::Refus>& SortieFichier::refusPartout() {
    static std::vector<Refus> refus;
    return refus;
}

void SortieFichier::refuserPartout(const std::string& nom, const std::string& raison) {
    struct stat st;
    if (stat(nom.c_str(), &st) == 0) refusPartout().push_back({st.st_dev, st.st_ino, raison});
}

bool SortieFichier::refusee(const struct stat& st) {
    for (const auto* liste : {&refus_, &refusPartout()})
        for (const Refus& r : *liste)
            if (r.dev == st.st_dev && r.ino == st.st_ino) return echec(r.raison), true;
    return false;
}

int SortieFichier::creerATcote() {
    const int f = open(dossierDe(chemin_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (f >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return f;
    std::string modele = chemin_ + ".XXXXXX";
    const int g = mkostemp(modele.data(), O_CLOEXEC);
    if (g >= 0) {
        nomTemporaire_ = modele;
        signalNom_ = poserNom(modele);
    }
    return g;
}

bool SortieFichier::ouvrir(const std::string& nom, bool enPlacePermis) {
    abandonner();
    surveillerSignaux();
    nom_ = nom;
    erreur_ = 0;
    raison_.clear();
    struct stat st;
    int descripteur = -1;
    if (nom == "-") {
        enPlace_ = true;
        descripteur = STDOUT_FILENO;
    } else if (!suivreLiens(nom, chemin_, enPlace_, descripteur)) {
        return echec(errno);
    }
    if (enPlace_ && !enPlacePermis) {
        const bool existe = stat(nom.c_str(), &st) == 0;
        return echec(existe ? genreDeFichier(st.st_mode) + std::string(", pas un fichier ordinaire")
                            : std::string("pas un fichier ordinaire"));
    }
    if (descripteur >= 0) {
        // The descriptor itself: its place and its O_APPEND are the shell's.
        fd_ = fcntl(descripteur, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0) return echec(errno);
        aFermer_ = true;
        if (fstat(fd_, &st) == 0 && refusee(st)) return abandonner(), false;
        return true;
    }
    if (stat(nom.c_str(), &st) == 0 && refusee(st)) return false;
    if (enPlace_) {
        // The node itself: a FIFO waits here for its reader. A regular file
        // reached through /proc is another process's: added to, not cut.
        fd_ = open(nom.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
            close(fd_);
            fd_ = open(nom.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_APPEND);
        }
    } else {
        // A file its owner may not write stays so, though its directory would let it be replaced.
        if (access(chemin_.c_str(), F_OK) == 0 && access(chemin_.c_str(), W_OK) != 0) return echec(errno);
        fd_ = creerATcote();
        temporaire_ = fd_ >= 0;
    }
    if (fd_ < 0) return echec(errno);
    aFermer_ = true;
    return true;
}

bool SortieFichier::ecrire(const void* octets, std::size_t n) {
    if (fd_ < 0) return echec(EBADF);
    const auto* p = static_cast<const unsigned char*>(octets);
    while (n > 0) {
        const ssize_t k = write(fd_, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return echec(k == 0 ? EIO : errno);
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

std::FILE* SortieFichier::flux() {
    if (flux_ || fd_ < 0) return flux_;
    const int d = fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    if (d >= 0) flux_ = fdopen(d, "wb");
    if (!flux_) {
        echec(errno);
        if (d >= 0) close(d);
    }
    return flux_;
}

bool SortieFichier::finir() {
    if (fd_ < 0) return echec(EBADF);
    if (flux_) {
        errno = 0;
        const bool vide = std::fflush(flux_) == 0 && !std::ferror(flux_);
        const int e = errno;
        const bool ferme = std::fclose(flux_) == 0;
        flux_ = nullptr;
        if (!vide || !ferme) echec(e ? e : errno);
    }
    if (erreur_ || !raison_.empty()) return abandonner(), false;
    struct stat st;
    if (temporaire_) {
        if (fchmod(fd_, modeDeRemplacement(chemin_)) != 0 || fsync(fd_) != 0) return echec(errno), abandonner(), false;
        if (nomTemporaire_.empty()) {
            // Named for a moment beside its place, then renamed onto it.
            std::mt19937 hasard(std::random_device{}());
            const std::string lien = "/proc/self/fd/" + std::to_string(fd_);
            for (int essai = 0; essai < 100 && nomTemporaire_.empty(); ++essai) {
                const std::string n = chemin_ + "." + std::to_string(hasard() % 1000000);
                signalNom_ = poserNom(n);
                if (linkat(AT_FDCWD, lien.c_str(), AT_FDCWD, n.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    nomTemporaire_ = n;
                } else {
                    const int e = errno;
                    oterNom(signalNom_);
                    if (e != EEXIST) return echec(e), abandonner(), false;
                }
            }
            if (nomTemporaire_.empty()) return echec(EEXIST), abandonner(), false;
        }
        const int f = fd_;
        fd_ = -1;
        if (close(f) != 0) return echec(errno), abandonner(), false;
        if (std::rename(nomTemporaire_.c_str(), chemin_.c_str()) != 0) return echec(errno), abandonner(), false;
        oterNom(signalNom_);
        nomTemporaire_.clear();
        temporaire_ = false;
        return true;
    }
    // In place: a regular file's bytes on disk too (a device says EINVAL).
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        return echec(errno), abandonner(), false;
    const int f = fd_;
    fd_ = -1;
    if (aFermer_ && close(f) != 0) return echec(errno);
    aFermer_ = false;
    return true;
}

void SortieFichier::abandonner() {
    if (flux_) std::fclose(flux_);
    flux_ = nullptr;
    if (!nomTemporaire_.empty()) unlink(nomTemporaire_.c_str());
    oterNom(signalNom_);
    nomTemporaire_.clear();
    if (aFermer_ && fd_ >= 0) close(fd_);
    fd_ = -1;
    aFermer_ = temporaire_ = enPlace_ = false;
}

DossierNeuf::~DossierNeuf() { abandonner(); }

bool DossierNeuf::creer(const std::string& cible) {
    abandonner();
    surveillerSignaux();
    cible_ = cible;
    while (cible_.size() > 1 && cible_.back() == '/') cible_.pop_back();
    raison_.clear();
    const std::string neuf = cible_ + ".neuf-" + std::to_string(getpid());
    if (neuf.size() >= sizeof dossierEnCours || dossierPose) {
        raison_ = std::strerror(ENAMETOOLONG);
        return false;
    }
    std::error_code e;
    std::filesystem::remove_all(neuf, e);  // a build of this process's number that did not end
    // Named for the signal handler before it exists: a signal in between finds nothing to remove.
    std::snprintf(dossierEnCours, sizeof dossierEnCours, "%s", neuf.c_str());
    dossierPose = 1;
    if (mkdir(neuf.c_str(), 0777) != 0) {
        dossierPose = 0;
        raison_ = std::strerror(errno);
        return false;
    }
    neuf_ = neuf;
    return true;
}

bool DossierNeuf::remplacer() {
    if (neuf_.empty()) return false;
    // No signal between the swap and the old directory's removal: it would
    // remove the voice just put in place, or leave the old one beside it.
    sigset_t fin, avant;
    sigemptyset(&fin);
    for (int s : signauxDeFin) sigaddset(&fin, s);
    pthread_sigmask(SIG_BLOCK, &fin, &avant);
    struct stat st;
    bool ok = true;
    if (lstat(cible_.c_str(), &st) != 0) {
        ok = std::rename(neuf_.c_str(), cible_.c_str()) == 0;
    } else if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        ok = false;
    } else if (renameat2(AT_FDCWD, neuf_.c_str(), AT_FDCWD, cible_.c_str(), RENAME_EXCHANGE) != 0) {
        // Two steps where the file system cannot swap: the old one out of the way, then the new one in.
        const std::string vieux = cible_ + ".vieux-" + std::to_string(getpid());
        ok = std::rename(cible_.c_str(), vieux.c_str()) == 0;
        if (ok && std::rename(neuf_.c_str(), cible_.c_str()) != 0) {
            const int e = errno;
            std::rename(vieux.c_str(), cible_.c_str());
            errno = e;
            ok = false;
        }
        if (ok) std::rename(vieux.c_str(), neuf_.c_str());  // removed below, as a swap leaves it
    }
    if (!ok) raison_ = std::strerror(errno);
    if (ok && lstat(neuf_.c_str(), &st) != 0) {
        dossierPose = 0;  // nothing left beside
        neuf_.clear();
    }
    abandonner();  // the old voice, now where the new one was
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    return ok;
}

void DossierNeuf::abandonner() {
    if (neuf_.empty()) return;
    std::error_code e;
    std::filesystem::remove_all(neuf_, e);
    dossierPose = 0;
    neuf_.clear();
}

bool remplacerFichier(const std::string& nom, const std::function<bool(std::FILE*)>& ecrire) {
    Faute faute;
    return remplacerFichier(nom, faute, ecrire);
}

bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire,
                      const char* entree) {
    faute = Faute{};
    SortieFichier sortie;
    if (entree) sortie.refuser(entree);
    std::FILE* f = sortie.ouvrir(nom) ? sortie.flux() : nullptr;
    if (f) {
        const bool ecrit = ecrire(f);
        const int e = errno;
        if (ecrit && sortie.finir()) return true;
        // A write on the stream that failed: errno says why.
        if (!ecrit && std::ferror(f)) sortie.echec(e);
    }
    if (faute.genre != Faute::aucune && faute.raison.empty() && faute.nom == nom) faute.raison = sortie.raison();
    if (faute.genre == Faute::aucune) echouer(faute, Faute::fichier, nom, sortie.raison());
    sortie.abandonner();
    errno = sortie.erreur();  // for a caller that words its own message
    return false;
}

}  // namespace voxcat
