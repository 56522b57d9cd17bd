// SPDX-License-Identifier: GPL-3.0-or-later
// Speech samples to the bytes of an answer, in the formats dire writes, as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sortie.h"

namespace voxcat {

// Encodes as dire does for a pipe (the very bytes of dire -f FORMAT -o -),
// through SortieSon on a pipe of its own that each write empties into
// octets; "pcm" is the samples themselves, 16-bit little-endian.
class EncodeurFlux {
public:
    EncodeurFlux();
    ~EncodeurFlux();
    EncodeurFlux(const EncodeurFlux&) = delete;
    EncodeurFlux& operator=(const EncodeurFlux&) = delete;

    // format: pcm or one of formatsConnus(). False with why.
    bool ouvrir(const std::string& format, std::string& erreur);
    // The bytes of n more samples, appended to octets.
    bool ecrire(const std::int16_t* s, std::size_t n, std::string& octets, std::string& erreur);
    // The last bytes (what the encoder still holds, its trailer).
    bool finir(std::string& octets, std::string& erreur);

private:
    bool vider(std::string& octets, std::string& erreur);
    bool pcm_ = false;
    std::unique_ptr<SortieSon> sortie_;
    int lecture_ = -1, ecriture_ = -1;
};

// The MIME type of an answer in that format.
const char* typeMime(const std::string& format);

}  // namespace voxcat
