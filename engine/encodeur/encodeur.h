// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder: a recording to a unit file, by analysis-by-synthesis with the engine's own renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace voxcat {

constexpr int frequenceUnites = 44100;  // the rate every unit is rendered at
constexpr int decalageRepos = 128;      // the rest level as heard: what the whole unit is raised by

struct ReglagesEncodeur {
    // The quality aimed at: the fewest pair codes whose rendering stays
    // within this mel-cepstral distortion of the recording (mcd.h), the
    // quality searched unit by unit. 0 codes at qualite as given. A sound
    // too short to measure (under a 25 ms frame of sound) is coded at qualite.
    double mcdVise = 10;
    // Higher spends more pair codes for less error: each step lowers the
    // penalty per pair by 1 dB. Where an MCD is aimed at, where the search starts.
    double qualite = 6;
    // Ceiling on the unit's size, in bytes per second of recording, 0 for
    // none: where the quality would spend more, it is lowered until the
    // unit fits.
    double debitMax = 20000;
    int dureeMax = 32;   // longest segment tried, in samples
    int faisceau = 3;    // level codes kept at each breakpoint
    // Called now and then with the share of the recording done, 0 to 1.
    std::function<void(double)> avancement;
};

struct Unite {
    std::vector<unsigned char> octets;   // pair codes, as the unit file holds them
    std::vector<std::int16_t> entendu;   // the unit rendered from the rest level, as a player hears it
    double snr = 0;                      // dB, the recording against what is heard
    double qualite = 0;                  // the quality coded at: below the one asked for when the ceiling held it
    double mcd = std::numeric_limits<double>::quiet_NaN();  // MCD of what is heard against the recording, when an MCD was aimed at; else NaN
};

// Encodes a recording at 44100 Hz, given as the signed 16-bit values a player
// should hear. The unit starts from the rest level and ends on it, so units
// can follow each other in any order.
Unite encoderUnite(const std::vector<float>& cible, const ReglagesEncodeur& reglages);

// Signal to noise ratio in dB of what is heard against the recording, less
// the constant offset of decalageRepos that no one hears.
double rapportSignalBruit(const std::vector<float>& cible, const std::vector<std::int16_t>& entendu);

// A recording read from any file libsndfile reads, mixed down to one channel
// and brought to 44100 Hz, scaled to the signed 16-bit range.
bool lireEnregistrement(const std::string& nom, std::vector<float>& son, std::string& erreur);

// Cuts what lies below seuil (a fraction of the peak) at both ends.
void rognerSilence(std::vector<float>& son, double seuil);

// Scales the recording so that its peak is crete; a silent recording stays as it is.
void normaliser(std::vector<float>& son, double crete);

}  // namespace voxcat
