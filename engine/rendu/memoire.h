// SPDX-License-Identifier: GPL-3.0-or-later
// Speaking without a working directory: a voice's units read once, pair spelling rendered to samples in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "faute.h"

namespace voxcat {

class Rendeur;

// A voice's units read once and kept: the 676 lowercase pairs aa.dp..zz.dp
// and the space unit, "espace.dp" in a voice directory.
class VoixEnMemoire {
public:
    // Reads the units of a voice directory: all of them now, or with
    // aLaDemande each the first time a text calls for it (a program that
    // speaks one sentence reads the few units it needs). A directory without
    // "espace.dp" is no voice (Faute::voix); a pair unit that is missing is
    // only noted, and named when a text calls for it, as voxcat does. A unit
    // that is there but no regular file, or past maxOctetsUnite (fichier.h),
    // or that cannot be read, is a fault of the voice (Faute::fichier with
    // its path and the reason): now, or with aLaDemande when a text calls
    // for it.
    bool charger(const std::string& dossier, Faute& faute, bool aLaDemande = false);

    // The bytes of the unit of letters a, b (either case), or of the space
    // when b is 0; null when the voice lacks it. Safe from several threads.
    const std::vector<unsigned char>* unite(char a, char b) const;

    const std::string& dossier() const { return dossier_; }

    // Why the unit of a, b (or the space) is unusable although there, with
    // its path in faute; false when it is read or simply missing.
    bool refusee(char a, char b, Faute& faute) const;

private:
    static constexpr int nbUnites = 26 * 26 + 1;  // the pairs, then the space
    struct Unite {
        std::vector<unsigned char> octets;
        bool presente = false;
        std::string raison;  // there but unusable: why
    };
    void lire(int i) const;
    std::string cheminUnite(int i) const;

    std::string dossier_;
    // Read at most once each, the first time asked for with aLaDemande.
    mutable std::unique_ptr<Unite[]> unites_;
    mutable std::unique_ptr<std::once_flag[]> lues_;
};

// Pair spelling to samples, by voxcat's own text rules: letters are taken two
// by two, a pair in any case is its lowercase unit (as in a laid-out
// directory), a space is the space unit and drops an odd letter left over,
// anything else is passed over. Each call goes on from where the previous one
// ended (the level, the pair reader, a pending letter), so that a text
// rendered in pieces gives the samples of the text rendered whole: those of
// the "rendu1.wav" voxcat writes for it, as a WAV reader sees them.
class RenduMemoire {
public:
    explicit RenduMemoire(const VoixEnMemoire& voix);
    ~RenduMemoire();
    RenduMemoire(const RenduMemoire&) = delete;
    RenduMemoire& operator=(const RenduMemoire&) = delete;

    // Appends the samples of paires to sortie. When the voice lacks a unit the
    // text calls for, returns false with the unit's file named as the text
    // spells it (as voxcat names it); the samples before it are appended.
    bool rendre(std::string_view paires, std::vector<std::int16_t>& sortie, Faute& faute);

    // Back to the start of a text: the rest level, no letter pending.
    void recommencer();

private:
    struct Etat;
    const VoixEnMemoire& voix_;
    std::unique_ptr<Etat> etat_;
};

// Keeps freed buffers in the heap for the next sentence instead of handing
// them back to the system. A sentence's buffers run to megabytes, and each
// page fresh from the system costs a fault: on a virtual machine these were
// three quarters of the speech module's time to first sound. Called once at
// the start of a program that speaks.
void garderLesTampons();

}  // namespace voxcat
