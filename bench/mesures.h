// SPDX-License-Identifier: GPL-3.0-or-later
// Timing helpers shared by the encoder benchmarks.
#pragma once

#include <ctime>

#include <algorithm>
#include <vector>

// CPU time of this process: the encoder runs on one core, so this is its speed
// whatever else the machine is doing.
inline double tempsProcesseur() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

inline double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
