// SPDX-License-Identifier: GPL-3.0-or-later
// A voice's period marks, "marques.txt": where each unit's periods start, measured once when the voice is built.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace voxcat {

// "marques.txt" in a voice directory is optional. Its lines:
//   # a comment, and blank lines, are passed over
//   bande 8000
// at most once: the highest frequency (Hz) the voice's recordings hold, at
// least bandeMinimale. The units' coding spreads a hiss over the whole band;
// the prosody stage takes out what lies above this one.
//   gain -3.5
// at most once: the voice's gain in dB, -40 to 40, that brings it to the
// standard loudness (espeak-ng's at its default amplitude, about -22.5 LUFS
// on ordinary sentences); the prosody stage applies it.
//   fond 12 48000 54400
// at most once: where the pauses said from the voice's database take their
// floor, its room tone: recording 12 of the database, samples 48000 to 54400
// at its rate (selection.h, choisirFond); the builder finds it once.
//   ba 312 533 754 ...
// a unit's name ("ba" or "ba.dp", either case; "espace" for the space;
// one line a unit),
// then the samples (44.1 kHz, from 0, increasing) where its periods are
// marked when the unit is rendered alone from the rest level, as
// marquerPeriodes (psola.h) finds them: the voice's builder writes it with
// those functions. A unit with no numbers has no voiced period; a unit
// without a line is one whose marks are not known (they are then found in
// its rendered sound).
// The lowest band that still carries speech, Hz: a telephone's.
constexpr int bandeMinimale = 3000;

class MarquesVoix {
public:
    // Reads dossier/marques.txt. No such file: true, and no unit has marks.
    // A line that is not as above: false, with the file and line in erreur;
    // so is a file that is no regular file or is past its limits (fichier.h).
    bool charger(const std::string& dossier, std::string& erreur);

    // The marks of the unit of letters a, b (either case), or of the space
    // when b is 0; null when the file has no line for it.
    const std::vector<std::uint32_t>* unite(char a, char b) const;

    // True when no unit has a line (no file, or a file of comments).
    bool vide() const { return vide_; }

    // The voice's band in Hz; 0 when the file does not give it.
    int bande() const { return bande_; }

    // The voice's gain in dB; 0 when the file does not give it.
    double gain() const { return gain_; }

    // Where the database's room tone lies, when the file says it.
    bool fond(std::uint32_t& enregistrement, std::uint32_t& debut, std::uint32_t& fin) const {
        if (!fondLu_) return false;
        enregistrement = fond_[0], debut = fond_[1], fin = fond_[2];
        return true;
    }

private:
    static constexpr int nbUnites = 26 * 26 + 1;
    std::vector<std::uint32_t> marques_[nbUnites];
    bool connue_[nbUnites] = {};
    bool vide_ = true;
    int bande_ = 0;
    double gain_ = 0;
    bool gainLu_ = false;
    bool fondLu_ = false;
    std::uint32_t fond_[3] = {};
};

// The text of a marks file: the band when above 0, the gain (dB, within
// ±40) when not 0, the room tone's place when given (recording, start, end),
// then one line per unit, in the order given.
std::string ecrireMarques(const std::vector<std::pair<std::string, std::vector<std::uint32_t>>>& unites,
                          int bande = 0, double gain = 0, const std::uint32_t* fond = nullptr);

}  // namespace voxcat
