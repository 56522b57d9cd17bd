// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files: read at once, replaced whole or not at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "faute.h"

namespace voxcat {

// The most a text is read to: some ten million words, a thousand hours of
// speech; /dev/zero, or a pipe that never ends, no longer fills the memory.
constexpr std::size_t maxOctetsTexte = std::size_t{64} << 20;

// Reads a stream to its end; false when a read fails, or (EFBIG) when it
// holds more than limite bytes.
bool lireTout(std::FILE* f, std::string& contenu, std::size_t limite = maxOctetsTexte);

// Reads a whole file the same way; false when it cannot be opened or read.
bool lireEntier(const std::string& nom, std::string& contenu, std::size_t limite = maxOctetsTexte);

// A text as a program reads it: UTF-8, its byte order mark taken away; a
// text that opens on the mark of UTF-16 or UTF-32 (either order), or UTF-16
// without its mark (most of its units a byte and a NUL), is decoded to UTF-8. False with the reason when such a text is not what its mark
// says (a lone surrogate, a length not whole code units, past U+10FFFF).
// Any other text is left as it is.
bool decoderTexte(std::string& texte, std::string& raison);

// The most a voice's files may hold: a unit is two bytes per segment, and a
// pair's sound runs to a fraction of a second (some ten kilobytes), so a
// mebibyte is far past any; a marks line runs to a few hundred bytes.
constexpr std::size_t maxOctetsUnite = std::size_t{1} << 20;
constexpr std::size_t maxOctetsMarques = std::size_t{16} << 20;
constexpr std::size_t maxOctetsLigneMarques = std::size_t{64} << 10;

// Reads a whole file of a voice, which may not be what its name says: it is
// opened without waiting (a FIFO with no writer would hold the program for
// good), used only when it is a regular file, and read to at most limite
// bytes, so that neither a device nor a huge or growing file is read without
// end. False with the reason in raison, worded for messageFichier; errno is
// then ENOENT when the file does not exist (a voice may lack a file).
bool lireFichierVoix(const std::string& nom, std::size_t limite, std::string& contenu, std::string& raison);
bool lireFichierVoix(const std::string& nom, std::size_t limite, std::vector<unsigned char>& contenu,
                     std::string& raison);

// Its reading of a file open on fd without waiting, whose size the system
// gave as taille: only a first guess, as the file may grow or shrink while it
// is read; the limit holds on both.
bool lireDescripteurVoix(int fd, std::uintmax_t taille, std::size_t limite, std::vector<unsigned char>& contenu,
                         std::string& raison);

// A file a program writes, the one way every program writes one. A regular
// file (or a new one) is written into a file with no name beside it (a named
// one where the file system cannot do that) and linked onto its name by
// finir once every byte is on disk: until then, and on any failure, the name
// keeps what it held, and even SIGKILL leaves nothing behind. Standard output
// ("-"), a device, a FIFO, or a name that leads to them (/dev/stdout, a link
// to /proc/self/fd/1) is written in place, as sox does: /dev/stdout and
// /dev/fd/N are the descriptor itself, so a shell's >> keeps appending. A
// file the program reads (refuser) is never its output. Every failure keeps
// errno's reason, for messageFichier.
class SortieFichier {
public:
    SortieFichier() = default;
    ~SortieFichier();  // a file not finished is given up
    SortieFichier(const SortieFichier&) = delete;
    SortieFichier& operator=(const SortieFichier&) = delete;

    // The output must not be the file st describes (one the program reads);
    // raison says why it is refused.
    void refuser(const struct stat& st, const std::string& raison = "c'est le fichier lu");
    // The same for the file nom, when it exists.
    void refuser(const std::string& nom, const std::string& raison = "c'est le fichier lu");
    // The file nom refused to every output the program opens from now on:
    // one it reads without knowing yet which output might lead to it.
    static void refuserPartout(const std::string& nom, const std::string& raison = "c'est le fichier lu");

    // Opens nom. enPlacePermis false: only a regular file will do (a file
    // the program reads back). False with the reason.
    bool ouvrir(const std::string& nom, bool enPlacePermis = true);

    // Every byte, or false with the reason; a reader of a pipe gone is EPIPE.
    bool ecrire(const void* octets, std::size_t n);

    // A stdio stream over the file, owned by it: finir flushes it and checks it.
    std::FILE* flux();

    // Its bytes on disk, then its name; false with the reason, the name then
    // keeping what it held.
    bool finir();

    // Gives the file up: its name keeps what it held.
    void abandonner();

    int fd() const { return fd_; }
    bool ouvert() const { return fd_ >= 0; }
    bool enPlace() const { return enPlace_; }
    const std::string& nom() const { return nom_; }
    // The reason of the first failure, and its errno (0 for a reason of its own).
    const std::string& raison() const { return raison_; }
    int erreur() const { return erreur_; }
    // Records a failure met by the caller's own writes (on flux(), or on fd()
    // by another library); false, so that a write ends with `return s.echec(errno)`.
    bool echec(int erreur);
    bool echec(const std::string& raison);

private:
    std::string nom_, chemin_, nomTemporaire_;
    int fd_ = -1;
    int signalNom_ = -1;  // the slot of nomTemporaire_ for the signal handler
    bool aFermer_ = false, temporaire_ = false, enPlace_ = false;
    std::FILE* flux_ = nullptr;
    int erreur_ = 0;
    std::string raison_;
    struct Refus {
        dev_t dev;
        ino_t ino;
        std::string raison;
    };
    std::vector<Refus> refus_;
    static std::vector<Refus>& refusPartout();
    int creerATcote();
    bool refusee(const struct stat& st);
};

// Installs, for each signal that ends a program (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2) whose action is still the default, a
// handler that removes the name an output has for a moment while it is
// linked into place, then ends the program as the signal would; a file size
// limit makes writes fail (EFBIG) instead of killing the program. Every
// SortieFichier calls it; a program may call it first.
void surveillerSignaux();

// A directory of files written whole beside its place, then put in it at
// once: cible.neuf-PID is made, the caller writes into chemin(), and
// remplacer swaps it with cible (in one step where the file system can) and
// removes the old one. Until then, on any failure, and on a signal that ends
// the program (surveillerSignaux), cible keeps what it held and the new
// directory goes. Its files are flat: no subdirectory.
class DossierNeuf {
public:
    DossierNeuf() = default;
    ~DossierNeuf();  // one not put in place is removed
    DossierNeuf(const DossierNeuf&) = delete;
    DossierNeuf& operator=(const DossierNeuf&) = delete;

    bool creer(const std::string& cible);
    const std::string& chemin() const { return neuf_; }
    bool remplacer();
    void abandonner();
    const std::string& raison() const { return raison_; }

private:
    std::string cible_, neuf_, raison_;
};

// The mode a file replacing nom gets: nom's own when it exists, else what a
// file created under the umask gets (mkstemp's 0600 is not what a user expects).
mode_t modeDeRemplacement(const std::string& nom);

// Has ecrire write nom through a SortieFichier: any failure leaves nom as it
// was. An existing nom keeps its mode; a new one gets the mode a file created
// under the umask gets, as with fopen. entree: a file read, which nom must
// not be (or null).
bool remplacerFichier(const std::string& nom, const std::function<bool(std::FILE*)>& ecrire);

// The same, and why it failed in faute: ecrire's own fault, or else nom's,
// with the reason.
bool remplacerFichier(const std::string& nom, Faute& faute, const std::function<bool(std::FILE*)>& ecrire,
                      const char* entree = nullptr);

}  // namespace voxcat
