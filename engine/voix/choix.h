// SPDX-License-Identifier: GPL-3.0-or-later
// Unit choice: for each unit of the sound table, the stretch of aligned recordings that joins best, or pieces of several.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "couverture.h"

namespace voxcat {

// One phoneme of an aligned recording, named as voix/sons.txt names them
// (nomPause for a pause), with what the choice weighs.
struct PhonemePris {
    std::string nom;
    double debut = 0, fin = 0;    // seconds
    bool debutMot = false;
    bool accent = false;          // stressed in libespeak-ng's reading
    double niveau = 0;            // dB, RMS over its span
    double f0Debut = 0, f0Fin = 0;  // Hz over its first and last 30 ms; 0 when unvoiced there
    double voise = 0;             // share of its 10 ms frames that are voiced
    double cout = 0;              // the aligner's mean distance over its frames
    std::vector<float> spectre;   // its mean mel cepstrum (c1..c12); empty when not measured
};

// One aligned recording.
struct Prise {
    std::vector<PhonemePris> phonemes;
    double cout = 0;  // the aligner's mean distance
};

// What a recording set says about its speaker.
struct Locuteur {
    double f0 = 0;                             // median F0 of all voiced frames, Hz
    double cout = 0;                           // median alignment cost of the recordings
    double coutPhoneme = 0;                    // and of the phonemes
    std::map<std::string, double> niveau;      // median level of each phoneme, dB
    std::map<std::string, double> duree;       // median duration of each phoneme, s
    // The typical spectrum of each phoneme (the median of each cepstrum over
    // its occurrences) and the median distance of an occurrence to it.
    std::map<std::string, std::vector<float>> spectre;
    std::map<std::string, double> ecartSpectre;
};
Locuteur decrireLocuteur(const std::vector<Prise>& prises, const std::vector<double>& f0Voises);

// Euclidean distance between two spectra (0 when their sizes differ).
double distanceSpectres(const std::vector<float>& a, const std::vector<float>& b);

// Phonemes [debut, fin) of one recording.
struct Morceau {
    std::size_t prise = 0, debut = 0, fin = 0;
};

// A unit's sound: one stretch when the recordings hold its phonemes, else the
// fewest pieces that say them in order. Empty when a phoneme of the unit
// occurs nowhere.
struct Choix {
    std::vector<Morceau> morceaux;
    double score = 0;  // lower is better
};

// How far one stretch is from joining well: its edges at a prompt's ends or
// at or next to a pause, a prompt of a word or two (said slowly), its pitch at both edges away from the speaker's median, its
// edge levels away from its phonemes' median levels, phonemes much shorter or
// longer than usual (a misplaced boundary), vowels the pitch tracker finds
// unvoiced, a poorly aligned recording or phoneme, phonemes whose spectrum
// lies far from their typical one (a sound said unlike the others, which
// the ear hears at once). avant and apres, when not empty, are
// the phonemes the stretch will be joined to: a neighbour in the recording of
// another class costs more than one of the same class, which costs more than
// the same phoneme.
double ecartMorceau(const Prise& prise, std::size_t debut, std::size_t fin, const Locuteur& locuteur,
                    const std::string& avant = {}, const std::string& apres = {});

// For each unit (its phonemes, as the table gives them), the choice.
// Deterministic: ties go to the earlier recording, then the earlier place.
std::vector<Choix> choisirUnites(const std::vector<std::vector<std::string>>& unites, const std::vector<Prise>& prises,
                                 const Locuteur& locuteur);


}  // namespace voxcat
