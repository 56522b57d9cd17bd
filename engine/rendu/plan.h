// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of "tampon.dp": which unit lies where, made by the assembly, read by the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace voxcat {

// The spans of "tampon.dp" in file order, each a unit of whole pairs of codes
// (by a number the same file always gets within a run) or bytes to take as
// they come. With it the renderer copies the samples of a unit met again
// instead of drawing them again. A long text's plan is long: it is kept in a
// scratch file that goes with the process, not in memory.
class Plan {
public:
    static constexpr std::uint32_t brute = 0xFFFFFFFF;  // a span of bytes as they come
    struct Etape {
        std::uint32_t unite;   // brute, or the unit's number
        std::uint32_t taille;  // bytes
    };

    Plan();
    ~Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // Notes the next span. A plan that cannot note one, or a span too long
    // for it, is given up whole: entier() is false from then on.
    void noter(std::uint32_t unite, std::size_t taille);
    bool entier() const { return fichier_ != nullptr; }

    // Back to the first span, for reading; false when given up.
    bool relire();
    // The next span; false at the end.
    bool suivante(Etape& e);

private:
    void abandonner();
    std::FILE* fichier_;
};

}  // namespace voxcat
