// SPDX-License-Identifier: GPL-3.0-or-later
// Sound brought from one sampling rate to another, through libsamplerate.
#include "reechantillonnage.h"

#include <samplerate.h>

namespace voxcat {

bool reechantillonner(const std::vector<float>& x, int de, int vers, std::vector<float>& sortie, std::string& erreur) {
    if (de == vers || x.empty()) {
        sortie = x;
        return true;
    }
    const double rapport = static_cast<double>(vers) / de;
    // Room for every frame the ratio gives, and a few the filter's tail may add.
    std::vector<float> s(static_cast<std::size_t>(x.size() * rapport) + 16);
    SRC_DATA d{};
    d.data_in = x.data();
    d.input_frames = static_cast<long>(x.size());
    d.data_out = s.data();
    d.output_frames = static_cast<long>(s.size());
    d.src_ratio = rapport;
    const int e = src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 1);
    if (e != 0) {
        erreur = src_strerror(e);
        return false;
    }
    s.resize(static_cast<std::size_t>(d.output_frames_gen));
    sortie.swap(s);
    return true;
}

}  // namespace voxcat
