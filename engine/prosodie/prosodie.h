// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody stage: intonation, pitch, speed and volume applied to rendered speech, then a limiter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "intonation.h"

namespace voxcat {

// The ranges of the settings; 1 is unchanged.
constexpr double vitesseMin = 0.5, vitesseMax = 4;
constexpr double hauteurMin = 0.5, hauteurMax = 2;
constexpr double volumeMin = 0, volumeMax = 2;

// One job each, in this order: the contour and the pitch factor by TD-PSOLA
// on the voice's own periods (formants kept), the volume with the voice's
// gain (above 1 louder, the limiter keeping the peaks), a low-pass at the
// voice's band when it has one (the coding hiss above it), a limiter that
// brings the loudest peaks under full scale smoothly instead of clipping
// them, and the speed by libsonic (duration divided by vitesse, pitch kept;
// its overlap-add of periods never goes beyond the louder one). With
// vitesse, hauteur and volume at 1, monotone on and no gain or band set, the
// samples come out exactly as they went in. Setters clamp to the ranges (NaN is 1).
// A text may also go through in pieces, one after the other
// (appliquerPiece, then finir): the band's filter and the speed go on from
// piece to piece as through the whole, so that pieces cut between sentences
// sound as the text given at once.
class Prosodie {
public:
    explicit Prosodie(double taux = 44100);
    ~Prosodie();
    Prosodie(const Prosodie&) = delete;
    Prosodie& operator=(const Prosodie&) = delete;

    void setVitesse(double v);
    void setHauteur(double h);
    void setVolume(double v);
    void setMonotone(bool m) { monotone_ = m; }
    // A factor on the melody's range around its median (0 to 3, 1 by
    // default): the contour and the voice's own movement both, so that 0 says
    // every period at one pitch and 2 spreads them twice as far.
    void setEtendue(double e) { etendue_ = e >= 0 && e <= 3 ? e : 1; }
    double etendue() const { return etendue_; }
    // The highest frequency the voice's recordings hold, Hz (marques.h); 0,
    // or half the rate or more, for none. A caller that wants voxcat's own
    // samples at neutral settings leaves it unset, as the gain.
    void setBande(double hz) { bande_ = hz; }
    // The voice's gain in dB (marques.h), applied with the volume.
    void setGain(double db) { gain_ = db; }
    // How much of the intonation contour is laid (0 to 1, 1 by default):
    // speech that keeps its speaker's own melody needs only a correction.
    // Below 1, a question's last word takes its rise as a target pitch over
    // the sentence's median F0, whatever the recording's own end does.
    void setAmpleurContour(double a) { ampleur_ = a >= 0 && a <= 1 ? a : 1; }
    double vitesse() const { return vitesse_; }
    double hauteur() const { return hauteur_; }
    double volume() const { return volume_; }
    bool monotone() const { return monotone_; }

    // True when the stage leaves the samples as they are: never with a gain
    // or a band set, as for speech from a voice's recordings.
    bool neutre() const {
        return monotone_ && hauteur_ == 1 && etendue_ == 1 && vitesse_ == 1 && volume_ == 1 && gain_ == 0 &&
               (bande_ <= 0 || bande_ >= taux_ / 2);
    }

    // Applies the stage to the samples of a rendering whose sentences lie
    // where phrases says. marques: the period marks of son (psola.h), or null
    // to find them in the sound itself.
    void appliquer(const std::vector<std::int16_t>& son, const std::vector<Phrase>& phrases,
                   const std::vector<std::size_t>* marques, std::vector<std::int16_t>& sortie);

    // The stage on the next piece of a text, its samples appended to sortie.
    // Speed holds back a few periods of each piece until the next one comes.
    void appliquerPiece(const std::vector<std::int16_t>& son, const std::vector<Phrase>& phrases,
                        const std::vector<std::size_t>* marques, std::vector<std::int16_t>& sortie);

    // The end of the text: what speed still holds, appended to sortie; the
    // next piece starts a new text.
    void finir(std::vector<std::int16_t>& sortie);

private:
    struct Flux;
    double taux_;
    double vitesse_ = 1, hauteur_ = 1, volume_ = 1;
    bool monotone_ = false;
    double bande_ = 0;
    double gain_ = 0;
    std::unique_ptr<Flux> flux_;  // the filter's and the speed's state within a text
    double ampleur_ = 1;
    double etendue_ = 1;
};

// An 8th-order Butterworth low-pass at coupure Hz (-3 dB there, -48 dB an
// octave above), in place, on x at taux samples per second.
void passeBas(std::vector<float>& x, double coupure, double taux);

// The same on a sound given in pieces: etat carries the filter from one piece to the next.
struct EtatPasseBas {
    double z[4][2] = {};
};
void passeBas(std::vector<float>& x, double coupure, double taux, EtatPasseBas& etat);

// The limiter alone: x (full scale 1) to 16-bit samples; where a peak would
// pass 0.97 of full scale the gain comes down over 5 ms before it and back
// up over 50 ms after, so no sample is clipped or wrapped. A sound that
// stays under that comes out only rounded.
std::vector<std::int16_t> limiter(const std::vector<float>& x, double taux);

}  // namespace voxcat
