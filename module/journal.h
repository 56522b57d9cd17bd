// SPDX-License-Identifier: GPL-3.0-or-later
// The module's log: one line per event on standard error, which speech-dispatcher keeps.
#pragma once

#include <cstdio>
#include <string>

namespace voxcat {

inline void journal(const std::string& ligne) {
    std::fprintf(stderr, "sd_voxcat: %s\n", ligne.c_str());
    std::fflush(stderr);
}

}  // namespace voxcat
