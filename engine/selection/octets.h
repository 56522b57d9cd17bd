// SPDX-License-Identifier: GPL-3.0-or-later
// The little-endian fields of a voice's binary files (its index, its trees), written and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace voxcat {

inline void ajouterEntier(std::string& o, std::uint64_t v, int octets) {
    for (int k = 0; k < octets; ++k) o += static_cast<char>((v >> (8 * k)) & 0xFF);
}

inline void ajouterReel(std::string& o, float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    ajouterEntier(o, b, 4);
}

// Fields read at i, every read checked against the end.
struct LectureOctets {
    const std::string& o;
    std::size_t i = 0;
    bool ok = true;  // false once a read ran past the end (it then gives 0)
    // Inline: the readers take every field through them.
    std::uint64_t entier(int octets) {
        if (reste() < static_cast<std::size_t>(octets)) {
            ok = false;
            i = o.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int k = 0; k < octets; ++k) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(o[i + k])) << (8 * k);
        i += static_cast<std::size_t>(octets);
        return v;
    }
    float reel() {
        const auto b = static_cast<std::uint32_t>(entier(4));
        float v;
        std::memcpy(&v, &b, 4);
        return v;
    }
    std::size_t reste() const { return i <= o.size() ? o.size() - i : 0; }
};

}  // namespace voxcat
