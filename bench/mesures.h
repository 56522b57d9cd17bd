// SPDX-License-Identifier: GPL-3.0-or-later
// Timing helpers shared by the benchmarks.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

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

// Wall-clock seconds, for intervals.
inline double maintenant() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Duree {
    double mur = -1, cpu = -1, memoire = -1;  // ms, ms, MiB (peak resident)
};

// Median wall and CPU time and peak memory of a program run to its end
// (found on PATH unless named with a slash); all -1 when a run fails. On a
// shared machine the CPU time (user and system) says what the program costs,
// the wall time what it also waited for.
inline Duree lancer(const std::vector<std::string>& arguments, int fois) {
    std::vector<double> t, c, m;
    for (int i = 0; i < fois; ++i) {
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const double debut = maintenant();
        pid_t pid;
        if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return {};
        int etat;
        rusage r{};
        wait4(pid, &etat, 0, &r);
        if (!WIFEXITED(etat) || WEXITSTATUS(etat) != 0) return {};
        t.push_back((maintenant() - debut) * 1000);
        c.push_back((r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3);
        m.push_back(r.ru_maxrss / 1024.0);
    }
    return {mediane(t), mediane(c), mediane(m)};
}
