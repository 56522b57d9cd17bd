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

struct SortieSon::Etat {
    std::string nom;  // as the user gave it, for messages
    FormatSon format = FormatSon::wav;
    std::unique_ptr<SortieFichier> fichier = std::make_unique<SortieFichier>();
    int fd = -1;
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
        fichier->echec(e);
        return echecFichier(erreur);
    }
    // The file's own failure, with its reason.
    bool echecFichier(std::string& erreur) {
        parti = parti || fichier->erreur() == EPIPE;
        erreur = messageFichier(nom, fichier->raison());
        return false;
    }
    // libsndfile's write that failed, or that it took as done though the
    // file refused it (its MPEG encoder does not look at its writes).
    bool echecSndfile(std::string& erreur) {
        const int e = errno;
        if (e) return echec(e, erreur);
        erreur = messageFichier(nom, sf_strerror(sf));
        return false;
    }
    bool sndfileEnFaute() const { return sf && sf_error(sf) != SF_ERR_NO_ERROR; }

    bool viderTampon() {
        const bool ok = fichier->ecrire(tampon.data(), tampon.size());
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
        // Where the output can seek, every byte libsndfile writes goes
        // through the file's own writes, so that none that fails goes
        // unseen; a pipe is libsndfile's to write, as it knows pipes.
        static SF_VIRTUAL_IO virtuel = {vTaille, vChercher, vLire, vEcrire, vOu};
        sf = lseek(fd, 0, SEEK_CUR) >= 0 ? sf_open_virtual(&virtuel, SFM_WRITE, &info, this)
                                         : sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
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
            const bool ecrit = sf_write_short(sf, s, static_cast<sf_count_t>(n)) == static_cast<sf_count_t>(n);
            if (fichier->erreur()) return echecFichier(erreur);
            if (ecrit && !sndfileEnFaute()) return true;
            return echecSndfile(erreur);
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
            const bool ecrit = k <= 0 || sf_write_float(sf, apres.data(), k) == k;
            if (fichier->erreur()) return echecFichier(erreur);
            if (!ecrit || sndfileEnFaute()) return echecSndfile(erreur);
            if (lus >= n && d.output_frames_gen == 0) break;
        } while (true);
        return true;
    }

    // A WAV file too long for its header, copied as RF64 into a new file beside.
    bool versRf64(std::string& erreur) {
        std::unique_ptr<SortieFichier> vieux = std::move(fichier);
        fichier = std::make_unique<SortieFichier>();
        if (!fichier->ouvrir(nom)) return echecFichier(erreur);
        fd = fichier->fd();
        bool ok = ouvrirSndfile(erreur);
        std::vector<std::int16_t> bloc(1 << 16);
        off_t ou = 44;
        while (ok) {
            const ssize_t k = pread(vieux->fd(), bloc.data(), bloc.size() * 2, ou);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0) ok = echec(errno, erreur);
            if (k <= 0) break;
            ou += k;
            ok = ecrireSndfile(bloc.data(), static_cast<std::size_t>(k) / 2, false, erreur);
        }
        return ok;
    }

    // libsndfile's writes into the output, where it can seek.
    static sf_count_t vTaille(void* e) {
        struct stat st;
        return fstat(static_cast<Etat*>(e)->fd, &st) == 0 ? st.st_size : -1;
    }
    static sf_count_t vChercher(sf_count_t decalage, int depuis, void* e) {
        return lseek(static_cast<Etat*>(e)->fd, decalage, depuis);
    }
    static sf_count_t vLire(void* p, sf_count_t n, void* e) {
        const ssize_t k = read(static_cast<Etat*>(e)->fd, p, static_cast<std::size_t>(n));
        return k < 0 ? 0 : k;
    }
    static sf_count_t vEcrire(const void* p, sf_count_t n, void* e) {
        return static_cast<Etat*>(e)->fichier->ecrire(p, static_cast<std::size_t>(n)) ? n : 0;
    }
    static sf_count_t vOu(void* e) { return lseek(static_cast<Etat*>(e)->fd, 0, SEEK_CUR); }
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
    if (entree) e.fichier->refuser(*entree, "c'est le texte lu");
    if (!e.fichier->ouvrir(nom)) return e.echecFichier(erreur);
    e.fd = e.fichier->fd();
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
        if (!e.viderTampon()) return e.echecFichier(erreur);
        if (!e.fichier->enPlace() && e.echantillons > limiteWav) {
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
        const bool avant = !e.sndfileEnFaute();
        const int f = sf_close(e.sf);
        e.sf = nullptr;
        if (ok && e.fichier->erreur()) ok = e.echecFichier(erreur);
        if (ok && (!avant || f != 0))
            ok = errno ? e.echec(errno, erreur) : (erreur = messageFichier(e.nom, sf_error_number(f)), false);
    }
    if (!ok) return false;
    if (!e.fichier->finir()) return e.echecFichier(erreur);
    e.fd = -1;
    return true;
}

void SortieSon::abandonner() {
    Etat& e = *etat_;
    if (e.sf) sf_close(e.sf);
    e.sf = nullptr;
    if (e.src) src_delete(e.src);
    e.src = nullptr;
    e.fichier->abandonner();
    e.fd = -1;
}

}  // namespace voxcat
