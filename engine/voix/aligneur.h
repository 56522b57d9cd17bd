// SPDX-License-Identifier: GPL-3.0-or-later
// The aligner: where each phoneme of a text lies in a recording of it, from libespeak-ng's reading and time warping.
#pragma once

#include <string>
#include <vector>

namespace voxcat {

constexpr int frequenceAnalyse = 16000;  // every sound is aligned at this rate

// One phoneme and its span, in seconds from the start of the sound. A pause
// is named as libespeak-ng names it ("_", "_:"...).
struct Phone {
    std::string nom;  // libespeak-ng's name, stress marks dropped
    double debut = 0;
    double fin = 0;
    bool debutMot = false;
    bool accent = false;  // libespeak-ng stresses it (a word group's last vowel, in French)
    double cout = 0;  // aligned: the mean distance of its frames to the reading's
};

// libespeak-ng's reading of a text: its sound and the span of each phoneme.
struct Lecture {
    std::vector<float> son;  // at frequence
    int frequence = 0;
    std::vector<Phone> phones;
};

// Has libespeak-ng read UTF-8 text with the voice named (a variant such as
// "fr+f3"), at vitesse words per minute (0: its default). libespeak-ng keeps
// global state: call from one thread at a time. A reading not done within
// delai seconds (negative: 10 s and 20 ms per byte of text) is tried once
// more, then given up. False with the reason in erreur.
bool lireTexte(const std::string& texte, const std::string& voix, int vitesse, Lecture& lecture,
               std::string& erreur, double delai = -1);

// The span of a sound that holds speech: from the first to the last 10 ms
// frame within 35 dB of the loudest. Empty (debut == fin) for a silent sound.
struct Etendue {
    double debut = 0;
    double fin = 0;
};
Etendue etendueParole(const std::vector<float>& son, int frequence);

struct Alignement {
    std::vector<Phone> phones;  // the reading's phones, placed on the recording
    double cout = 0;            // mean distance between matched frames: above ~1.3 the sounds differ
    double rapport = 0;         // length of the recording's speech over the reading's
};

// Places the reading's phonemes on a recording of the same text: mel
// cepstra and their deltas of both, normalised per sound, matched by dynamic
// time warping whose slope stays between 1/2 and 2, both sounds cut to their
// speech with 0.1 s around it. Then each closure of a voiceless stop goes to
// the stop (libespeak-ng counts it in the phoneme before), found on the
// recording's energy. False with the reason in erreur when the recording holds
// no speech or the two cannot be matched under the slope limit.
bool aligner(const std::vector<float>& enregistrement, int frequence, const Lecture& lecture,
             Alignement& alignement, std::string& erreur);

// Aligns a recording of a text: libespeak-ng reads it once at its own pace,
// then again at the recording's pace, and the second reading is aligned.
bool alignerTexte(const std::vector<float>& enregistrement, int frequence, const std::string& texte,
                  const std::string& voix, Alignement& alignement, std::string& erreur);

// The voiceless stops, whose closure libespeak-ng puts in the phoneme before.
bool occlusiveSourde(const std::string& phoneme);

}  // namespace voxcat
