// SPDX-License-Identifier: GPL-3.0-or-later
// The module's side of the pipe to speech-dispatcher: whole replies, events and audio blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace voxcat {

constexpr int tauxEchantillonnage = 44100;  // the voices' rate, 16-bit mono

// Writes to the server. Every call writes one reply or event whole, under a
// lock, so that the speaking thread and the protocol never interleave. Once a
// write fails (the server closed its end) every later call returns false.
class Canal {
public:
    explicit Canal(int fd) : fd_(fd) {}

    // s, then a line feed.
    bool ligne(std::string_view s);
    // One "705" block: the samples (mono, tauxEchantillonnage) little-endian,
    // line feeds and 0x7D escaped as 0x7D then the byte with bit 5 inverted.
    bool audio(const std::int16_t* echantillons, std::size_t n);
    bool ferme() const;

private:
    int fd_;
    mutable std::mutex verrou_;
    bool ferme_ = false;
    std::string tampon_;

    bool ecrire(std::string_view s);  // with verrou_ held
};

// The escaping of an audio block's payload, alone, for the tests' reader too.
void echapperAudio(const unsigned char* octets, std::size_t n, std::string& sortie);

}  // namespace voxcat
