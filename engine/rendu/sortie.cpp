// SPDX-License-Identifier: GPL-3.0-or-later
// Speech written as it comes: WAV by our own header, the other formats through libsndfile; files whole or not at all.
#include "sortie.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "faute.h"
#include "fichier.h"
#include "rendu.h"

namespace voxcat {

namespace {

constexpr int taux = 44100;

const struct {
    const char* nom;
    FormatSon format;
} formats[] = {
    {"wav", FormatSon::wav}, {"flac", FormatSon::flac}, {"ogg", FormatSon::ogg},
    {"opus", FormatSon::opus}, {"mp3", FormatSon::mp3},
};

std::uint64_t limiteWav = maxEchantillons;

// The name a file being renamed into place has for a moment, for the signal
// handler to remove; empty when there is none. One output at a time.
char nomEnCours[PATH_MAX + 16];
volatile std::sig_atomic_t nomPose = 0;

void poserNom(const std::string& nom) {
    nomPose = 0;
    std::snprintf(nomEnCours, sizeof nomEnCours, "%s", nom.c_str());
    nomPose = 1;
}

void oterNom() { nomPose = 0; }

extern "C" void finParSignal(int signal) {
    if (nomPose) unlink(nomEnCours);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

std::string dossierDe(const std::string& chemin) {
    const std::size_t barre = chemin.rfind('/');
    if (barre == std::string::npos) return ".";
    return barre == 0 ? "/" : chemin.substr(0, barre);
}

// Where the output's file lies, its links followed one by one; enPlace when
// it is to be written where it is: not a regular file, or reached through
// /proc (/dev/stdout, /dev/fd/1 lead to whatever standard output is).
std::string suivreLiens(const std::string& nom, bool& enPlace) {
    enPlace = false;
    std::string p = nom;
    for (int sauts = 0; sauts < 40; ++sauts) {
        char vrai[PATH_MAX];
        if (realpath(dossierDe(p).c_str(), vrai) && std::strncmp(vrai, "/proc/", 6) == 0) {
            enPlace = true;
            break;
        }
        struct stat l;
        if (lstat(p.c_str(), &l) != 0) break;  // a new file
        if (!S_ISLNK(l.st_mode)) {
            enPlace = !S_ISREG(l.st_mode);
            break;
        }
        char lien[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), lien, sizeof lien - 1);
        if (n < 0) break;
        lien[n] = '\0';
        p = lien[0] == '/' ? std::string(lien) : dossierDe(p) + "/" + lien;
    }
    return p;
}

std::string raison(int erreur) { return std::strerror(erreur); }

bool ecrireTout(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

}  // namespace

bool formatDuNom(const std::string& nom, FormatSon& format) {
    std::string bas = nom;
    for (char& c : bas) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& f : formats)
        if (bas == f.nom) {
            format = f.format;
            return true;
        }
    return false;
}

bool formatDeSortie(const std::string& nom, FormatSon& format) {
    const std::size_t barre = nom.rfind('/');
    const std::string base = barre == std::string::npos ? nom : nom.substr(barre + 1);
    const std::size_t point = base.rfind('.');
    if (point == std::string::npos || point == 0) {
        format = FormatSon::wav;
        return true;
    }
    return formatDuNom(base.substr(point + 1), format);
}

std::string formatsConnus() {
    std::string s;
    for (const auto& f : formats) s += std::string(s.empty() ? "" : ", ") + f.nom;
    return s;
}

void surveillerSignaux() {
    struct sigaction a {};
    a.sa_handler = finParSignal;
    sigemptyset(&a.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) sigaction(s, &a, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

struct SortieSon::Etat {
    std::string nom;     // as the user gave it, for messages
    std::string chemin;  // the file it leads to, where a regular file is renamed
    FormatSon format = FormatSon::wav;
    int fd = -1;
    bool aFermer = false;      // fd is ours
    bool temporaire = false;   // fd is a file beside chemin, renamed into place at the end
    std::string nomTemporaire;  // its name when the system could not make it without one
    bool parti = false;
    // WAV: our own header, patched at the end where the output can seek.
    std::vector<unsigned char> tampon;
    std::uint64_t echantillons = 0;
    off_t debut = -1;  // where the header lies; -1 when it cannot be patched
    // The other formats.
    SNDFILE* sf = nullptr;
    SRC_STATE* src = nullptr;  // Opus takes 48 kHz
    std::vector<float> avant, apres;

    bool echec(int e, std::string& erreur) {
        parti = parti || e == EPIPE;
        erreur = messageFichier(nom, raison(e));
        return false;
    }

    // A file with no name in chemin's directory (one with a name where the
    // file system cannot do that); false with errno.
    int creerATcote() {
        const int f = open(dossierDe(chemin).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (f >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return f;
        std::string modele = chemin + ".XXXXXX";
        const int g = mkostemp(modele.data(), O_CLOEXEC);
        if (g >= 0) {
            nomTemporaire = modele;
            poserNom(modele);
        }
        return g;
    }

    bool viderTampon() {
        const bool ok = ecrireTout(fd, tampon.data(), tampon.size());
        tampon.clear();
        return ok;
    }

    bool ouvrirSndfile(std::string& erreur) {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = taux;
        switch (format) {
            case FormatSon::flac: info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
            case FormatSon::ogg: info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
            case FormatSon::opus:
                info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
                info.samplerate = 48000;
                break;
            case FormatSon::mp3: info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
            case FormatSon::wav: info.format = SF_FORMAT_RF64 | SF_FORMAT_PCM_16; break;
        }
        sf = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
        if (!sf) {
            erreur = messageFichier(nom, sf_strerror(nullptr));
            return false;
        }
        if (format == FormatSon::mp3) {
            // A constant rate: a reader finds the length from the size even
            // where the stream could not be gone back over (a pipe).
            int mode = SF_BITRATE_MODE_CONSTANT;
            sf_command(sf, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        }
        if (format == FormatSon::opus) {
            int e = 0;
            src = src_new(SRC_SINC_MEDIUM_QUALITY, 1, &e);
            if (!src) {
                erreur = messageFichier(nom, src_strerror(e));
                return false;
            }
        }
        return true;
    }

    // The samples through libsndfile (and the resampler for Opus).
    bool ecrireSndfile(const std::int16_t* s, std::size_t n, bool fin, std::string& erreur) {
        errno = 0;
        if (!src) {
            if (sf_write_short(sf, s, static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n)) return true;
            if (errno) return echec(errno, erreur);
            erreur = messageFichier(nom, sf_strerror(sf));
            return false;
        }
        avant.resize(n);
        for (std::size_t i = 0; i < n; ++i) avant[i] = s[i] / 32768.f;
        SRC_DATA d{};
        d.src_ratio = 48000.0 / taux;
        d.end_of_input = fin;
        std::size_t lus = 0;
        do {
            apres.resize(8192);
            d.data_in = avant.data() + lus;
            d.input_frames = static_cast<long>(n - lus);
            d.data_out = apres.data();
            d.output_frames = static_cast<long>(apres.size());
            if (const int e = src_process(src, &d)) {
                erreur = messageFichier(nom, src_strerror(e));
                return false;
            }
            lus += static_cast<std::size_t>(d.input_frames_used);
            const sf_count_t k = d.output_frames_gen;
            errno = 0;
            if (k > 0 && sf_write_float(sf, apres.data(), k) != k) {
                if (errno) return echec(errno, erreur);
                erreur = messageFichier(nom, sf_strerror(sf));
                return false;
            }
            if (lus >= n && d.output_frames_gen == 0) break;
        } while (true);
        return true;
    }

    // A WAV file too long for its header, copied as RF64 into a new file beside.
    bool versRf64(std::string& erreur) {
        const int vieux = fd;
        const std::string vieuxNom = nomTemporaire;
        nomTemporaire.clear();
        fd = creerATcote();
        if (fd < 0) {
            fd = vieux;
            return echec(errno, erreur);
        }
        bool ok = ouvrirSndfile(erreur);
        std::vector<std::int16_t> bloc(1 << 16);
        off_t ou = 44;
        while (ok) {
            const ssize_t k = pread(vieux, bloc.data(), bloc.size() * 2, ou);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) ok = echec(errno, erreur);
            if (k <= 0) break;
            ou += k;
            ok = ecrireSndfile(bloc.data(), static_cast<std::size_t>(k) / 2, false, erreur);
        }
        close(vieux);
        if (!vieuxNom.empty()) unlink(vieuxNom.c_str());
        return ok;
    }
};

SortieSon::SortieSon() : etat_(std::make_unique<Etat>()) {}

SortieSon::~SortieSon() { abandonner(); }

void SortieSon::limiterWav(std::uint64_t echantillons) { limiteWav = echantillons; }

bool SortieSon::auditeurParti() const { return etat_->parti; }

bool SortieSon::ouvrir(const std::string& nom, FormatSon format, const struct stat* entree, std::string& erreur) {
    abandonner();
    Etat& e = *etat_;
    e = Etat{};
    e.nom = nom;
    e.format = format;
    struct stat st;
    bool enPlace = true;
    if (nom == "-") {
        e.fd = STDOUT_FILENO;
        if (entree && fstat(e.fd, &st) == 0 && st.st_dev == entree->st_dev && st.st_ino == entree->st_ino) {
            erreur = messageFichier(nom, "c'est le texte lu");
            return false;
        }
    } else {
        e.chemin = suivreLiens(nom, enPlace);
        if (entree && stat(nom.c_str(), &st) == 0 && st.st_dev == entree->st_dev && st.st_ino == entree->st_ino) {
            erreur = messageFichier(nom, "c'est le texte lu");
            return false;
        }
        if (enPlace) {
            // The node itself: a FIFO waits here for its reader.
            e.fd = open(nom.c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
            e.aFermer = e.fd >= 0;
        } else {
            e.fd = e.creerATcote();
            e.aFermer = e.temporaire = e.fd >= 0;
        }
        if (e.fd < 0) return e.echec(errno, erreur);
    }
    if (format != FormatSon::wav) return e.ouvrirSndfile(erreur);
    // Our own header, as voxcat writes it: its length patched at the end
    // where the output can seek, the longest a WAV can say where it cannot.
    const int drapeaux = fcntl(e.fd, F_GETFL);
    const off_t ici = lseek(e.fd, 0, SEEK_CUR);
    e.debut = ici >= 0 && drapeaux >= 0 && !(drapeaux & O_APPEND) && fstat(e.fd, &st) == 0 && S_ISREG(st.st_mode)
                  ? ici
                  : -1;
    e.tampon.resize(44);
    entete(static_cast<std::uint32_t>(maxEchantillons), e.tampon.data());
    if (!e.viderTampon()) return e.echec(errno, erreur);
    e.tampon.reserve(1 << 17);
    return true;
}

bool SortieSon::ecrire(const std::int16_t* s, std::size_t n, std::string& erreur) {
    Etat& e = *etat_;
    if (e.format != FormatSon::wav) return e.ecrireSndfile(s, n, false, erreur);
    const std::size_t bloc = 1 << 15;
    for (std::size_t i = 0; i < n; i += bloc) {
        const std::size_t k = std::min(bloc, n - i), deja = e.tampon.size();
        e.tampon.resize(deja + 2 * k);
        unsigned char* o = e.tampon.data() + deja;
        for (std::size_t j = 0; j < k; ++j) {  // little-endian, whatever the machine's order
            const auto mot = static_cast<std::uint16_t>(s[i + j]);
            o[2 * j] = static_cast<unsigned char>(mot);
            o[2 * j + 1] = static_cast<unsigned char>(mot >> 8);
        }
        if (!e.viderTampon()) return e.echec(errno, erreur);
    }
    e.echantillons += n;
    // Each piece out as soon as it is made: a listener hears it now.
    return e.viderTampon() || e.echec(errno, erreur);
}

bool SortieSon::finir(std::string& erreur) {
    Etat& e = *etat_;
    bool ok = true;
    if (e.format == FormatSon::wav) {
        if (!e.viderTampon()) return e.echec(errno, erreur);
        if (e.temporaire && e.echantillons > limiteWav) {
            ok = e.versRf64(erreur);
        } else if (e.debut >= 0 && e.echantillons <= maxEchantillons) {
            unsigned char tete[44];
            entete(static_cast<std::uint32_t>(e.echantillons), tete);
            if (pwrite(e.fd, tete, sizeof tete, e.debut) != static_cast<ssize_t>(sizeof tete)) return e.echec(errno, erreur);
        }
    } else if (e.src) {
        ok = e.ecrireSndfile(nullptr, 0, true, erreur);
    }
    if (e.sf) {
        errno = 0;
        const int f = sf_close(e.sf);
        e.sf = nullptr;
        if (ok && f != 0) ok = errno ? e.echec(errno, erreur) : (erreur = messageFichier(e.nom, sf_error_number(f)), false);
    }
    if (!ok) return false;
    if (e.temporaire) {
        if (fchmod(e.fd, modeDeRemplacement(e.chemin)) != 0 || fsync(e.fd) != 0) return e.echec(errno, erreur);
        if (e.nomTemporaire.empty()) {
            // Named for a moment beside its place, then renamed onto it.
            std::mt19937 hasard(std::random_device{}());
            const std::string lien = "/proc/self/fd/" + std::to_string(e.fd);
            for (int essai = 0; essai < 100 && e.nomTemporaire.empty(); ++essai) {
                const std::string n = e.chemin + "." + std::to_string(hasard() % 1000000);
                poserNom(n);
                if (linkat(AT_FDCWD, lien.c_str(), AT_FDCWD, n.c_str(), AT_SYMLINK_FOLLOW) == 0) e.nomTemporaire = n;
                else if (errno != EEXIST) {
                    oterNom();
                    return e.echec(errno, erreur);
                }
            }
            if (e.nomTemporaire.empty()) return e.echec(EEXIST, erreur);
        }
        if (std::rename(e.nomTemporaire.c_str(), e.chemin.c_str()) != 0) return e.echec(errno, erreur);
        oterNom();
        e.nomTemporaire.clear();
        e.temporaire = false;
    } else if (e.aFermer && e.fd >= 0 && e.debut >= 0 && fsync(e.fd) != 0 && errno != EINVAL) {
        return e.echec(errno, erreur);
    }
    if (e.aFermer && close(e.fd) != 0) {
        e.fd = -1;
        return e.echec(errno, erreur);
    }
    e.fd = -1;
    return true;
}

void SortieSon::abandonner() {
    Etat& e = *etat_;
    if (e.sf) sf_close(e.sf);
    e.sf = nullptr;
    if (e.src) src_delete(e.src);
    e.src = nullptr;
    if (!e.nomTemporaire.empty()) {
        unlink(e.nomTemporaire.c_str());
        oterNom();
        e.nomTemporaire.clear();
    }
    if (e.aFermer && e.fd >= 0) close(e.fd);
    e.fd = -1;
    e.aFermer = e.temporaire = false;
}

}  // namespace voxcat
