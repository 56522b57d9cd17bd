// SPDX-License-Identifier: GPL-3.0-or-later
// Writing to speech-dispatcher: one lock, whole messages, audio escaped.
#include "canal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace voxcat {

// Appends to sortie without clearing it. A line feed 0x0A becomes 7D 2A and 0x7D itself becomes 7D
// 5D, so no raw line feed is left in the payload to be taken for the end of its line.
void echapperAudio(const unsigned char* octets, std::size_t n, std::string& sortie) {
    constexpr unsigned char echappement = 0x7D, inversion = 0x20;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = octets[i];
        if (b == '\n' || b == echappement) {
            sortie += static_cast<char>(echappement);
            sortie += static_cast<char>(b ^ inversion);
        } else {
            sortie += static_cast<char>(b);
        }
    }
}

// A write may take only part of s, so the loop goes on with the rest. An interrupted write is
// tried again; any other error sets ferme_ for good.
bool Canal::ecrire(std::string_view s) {
    if (ferme_) return false;
    while (!s.empty()) {
        const ssize_t n = ::write(fd_, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ferme_ = true;
            return false;
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool Canal::ligne(std::string_view s) {
    std::lock_guard<std::mutex> garde(verrou_);
    tampon_.assign(s);
    tampon_ += '\n';
    return ecrire(tampon_);
}

bool Canal::audio(const std::int16_t* echantillons, std::size_t n) {
    std::lock_guard<std::mutex> garde(verrou_);
    tampon_ = "705-bits=16\n705-num_channels=1\n705-sample_rate=" + std::to_string(tauxEchantillonnage) +
              "\n705-num_samples=" + std::to_string(n) + "\n705-big_endian=0\n705-AUDIO";
    // Added on its own: inside the literal above, the NUL would end the C string and be lost.
    tampon_ += '\0';
    // Little-endian whatever the machine: each sample low byte first.
    unsigned char paire[2];
    for (std::size_t i = 0; i < n; ++i) {
        // Through unsigned, so that the shift brings in no sign bits: -2 becomes 0xFFFE, sent as
        // FE then FF.
        const auto v = static_cast<std::uint16_t>(echantillons[i]);
        paire[0] = static_cast<unsigned char>(v & 0xFF);
        paire[1] = static_cast<unsigned char>(v >> 8);
        echapperAudio(paire, 2, tampon_);
    }
    tampon_ += "\n705 AUDIO\n";
    return ecrire(tampon_);
}

bool Canal::ferme() const {
    std::lock_guard<std::mutex> garde(verrou_);
    return ferme_;
}

}  // namespace voxcat
