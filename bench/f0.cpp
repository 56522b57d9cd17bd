// SPDX-License-Identifier: GPL-3.0-or-later
// f0-ecart FILE.wav...: the F0 spread of each recording, as prosodie-bench measures a sentence's range.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "psola.h"

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: f0-ecart FILE.wav...\n");
        return 2;
    }
    for (int a = 1; a < argc; ++a) {
        SF_INFO info{};
        SNDFILE* f = sf_open(argv[a], SFM_READ, &info);
        if (!f) {
            std::fprintf(stderr, "f0-ecart: %s: %s\n", argv[a], sf_strerror(nullptr));
            return 1;
        }
        std::vector<float> x(static_cast<std::size_t>(info.frames) * info.channels), mono(info.frames);
        sf_readf_float(f, x.data(), info.frames);
        sf_close(f);
        for (sf_count_t i = 0; i < info.frames; ++i) mono[i] = x[static_cast<std::size_t>(i) * info.channels];
        const voxcat::SuiviF0 suivi = voxcat::suivreF0(mono.data(), mono.size(), info.samplerate);
        // Voiced frames in semitones, the tracker's octave slips left out:
        // a frame over 9 semitones from the one before, then those beyond
        // 0.6 to 1.6 times the median.
        std::vector<double> st;
        bool suite = false;
        for (float v : suivi.f0) {
            if (v <= 0) {
                suite = false;
                continue;
            }
            const double s = 12 * std::log2(v / 100.0);
            if (!(suite && !st.empty() && std::fabs(s - st.back()) > 9)) st.push_back(s);
            suite = true;
        }
        std::vector<double> tri = st;
        std::sort(tri.begin(), tri.end());
        const double med = tri.empty() ? 0 : tri[tri.size() / 2];
        std::vector<double> gardees;
        for (double s : st)
            if (s > med + 12 * std::log2(0.6) && s < med + 12 * std::log2(1.6)) gardees.push_back(s);
        double somme = 0, carres = 0;
        for (double s : gardees) somme += s, carres += s * s;
        const double n = static_cast<double>(gardees.size());
        const double ecart = n > 1 ? std::sqrt(std::max(0.0, carres / n - (somme / n) * (somme / n))) : 0;
        std::printf("%s\t%.2f st\t%zu voiced frames\tmedian %.1f Hz\n", argv[a], ecart, gardees.size(),
                    100 * std::exp2(med / 12));
    }
    return 0;
}
