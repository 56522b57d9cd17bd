// SPDX-License-Identifier: GPL-3.0-or-later
// A take of one sentence judged when it ends: silent, clipped, cut, too short or too long, or not saying its sentence.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace voxcat {

// The median of v (the upper one of an even count); 0 when empty.
double mediane(std::vector<double> v);

// What the samples alone tell (in the signed 16-bit range, one channel).
struct MesureSignal {
    bool silencieux = false;  // no 10 ms within 35 dB of speech, or nothing above -80 dBFS
    std::size_t pleins = 0;   // samples at full scale
    bool sature = false;      // a run of them, not the odd one: the take was cut flat
    double crete = 0;         // the highest absolute sample, 1 for full scale
};
MesureSignal mesurerSignal(const std::vector<float>& son, int frequence);

// Why a recording does not say its text, judged against the other
// recordings' alignment costs and lengths (over libespeak-ng's reading):
// far above their median cost, or far from their median length. Empty when
// it does say it, or when fewer than 5 others are there to judge by.
std::string desaccord(double cout, double rapport, const std::vector<double>& couts,
                      const std::vector<double>& rapports);

// The takes already kept, against which a new one is judged.
struct PriseGardee {
    double cout = 0;
    double rapport = 0;
};

struct ControlePrise {
    std::string raison;   // why the take is left out; empty when it is kept
    std::string conseil;  // kept, but the next one could be better (too faint, near the top)
    bool aligne = false;  // cout and rapport hold its alignment on the sentence
    double cout = 0;
    double rapport = 0;   // its speech's length over libespeak-ng's reading of the sentence
};

// What the samples alone (signed 16-bit range, one channel) say against a
// take: silent or all but (peak under -50 dBFS), clipped, or cut (speech runs
// into its last 20 ms). Empty when none; quick, no libespeak-ng.
std::string defautPrise(const std::vector<float>& son, int frequence);

// Judges a take of texte (samples in the signed 16-bit range, one channel):
// left out for what defautPrise finds, when under half or over 2.5 times the length
// of libespeak-ng's reading of texte, or, with at least 5 takes kept before
// it, when its alignment on texte lies far from theirs (see desaccord). A
// take kept may still carry advice. False with the reason in erreur only when
// libespeak-ng cannot read texte; it reads with the voice given, from one
// thread at a time.
bool controlerPrise(const std::vector<float>& son, int frequence, const std::string& texte,
                    const std::string& voixEspeak, const std::vector<PriseGardee>& gardees, ControlePrise& controle,
                    std::string& erreur);

}  // namespace voxcat
