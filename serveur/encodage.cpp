// SPDX-License-Identifier: GPL-3.0-or-later
// The answer's encoder: SortieSon writing into a pipe that is emptied after each block.
#include "encodage.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace voxcat {

namespace {

// Samples per write: their bytes, once encoded, always fit in the pipe.
constexpr std::size_t bloc = 8192;

}  // namespace

EncodeurFlux::EncodeurFlux() = default;

EncodeurFlux::~EncodeurFlux() {
    if (sortie_) sortie_->abandonner();
    sortie_.reset();
    if (lecture_ >= 0) close(lecture_);
    if (ecriture_ >= 0) close(ecriture_);
}

bool EncodeurFlux::ouvrir(const std::string& format, std::string& erreur) {
    if (format == "pcm") {
        pcm_ = true;
        return true;
    }
    FormatSon f;
    if (!formatDuNom(format, f)) {
        erreur = "format inconnu : " + format + " (pcm, " + formatsConnus() + ")";
        return false;
    }
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
        erreur = std::string("pas de tube : ") + std::strerror(errno);
        return false;
    }
    lecture_ = p[0];
    ecriture_ = p[1];
    fcntl(lecture_, F_SETFL, O_NONBLOCK);
    fcntl(ecriture_, F_SETPIPE_SZ, 1 << 20);  // room to spare; the default 64 KiB is enough
    sortie_ = std::make_unique<SortieSon>();
    return sortie_->ouvrir("/dev/fd/" + std::to_string(ecriture_), f, nullptr, erreur);
}

bool EncodeurFlux::vider(std::string& octets, std::string& erreur) {
    char tampon[65536];
    for (;;) {
        const ssize_t k = read(lecture_, tampon, sizeof tampon);
        if (k > 0) {
            octets.append(tampon, static_cast<std::size_t>(k));
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno != EAGAIN) {
            erreur = std::string("tube illisible : ") + std::strerror(errno);
            return false;
        }
        return true;
    }
}

bool EncodeurFlux::ecrire(const std::int16_t* s, std::size_t n, std::string& octets, std::string& erreur) {
    if (pcm_) {
        // Little-endian, as the machines voxcat runs on store them.
        octets.append(reinterpret_cast<const char*>(s), n * sizeof(std::int16_t));
        return true;
    }
    for (std::size_t k = 0; k < n; k += bloc) {
        if (!sortie_->ecrire(s + k, std::min(bloc, n - k), erreur)) return false;
        if (!vider(octets, erreur)) return false;
    }
    return true;
}

bool EncodeurFlux::finir(std::string& octets, std::string& erreur) {
    if (pcm_) return true;
    const bool ok = sortie_->finir(erreur);
    sortie_.reset();
    return vider(octets, erreur) && ok;
}

const char* typeMime(const std::string& format) {
    if (format == "wav") return "audio/wav";
    if (format == "flac") return "audio/flac";
    if (format == "ogg") return "audio/ogg";
    if (format == "opus") return "audio/ogg; codecs=opus";
    if (format == "mp3") return "audio/mpeg";
    return "audio/pcm";
}

}  // namespace voxcat
