// SPDX-License-Identifier: GPL-3.0-or-later
// Speech played aloud as it comes, on the default sound output, through PulseAudio's simple API (PipeWire serves it too).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace voxcat {

// 16-bit mono 44.1 kHz samples handed to a thread of its own that feeds the
// sound server in small blocks, so that a stop is heard at once. ecrire
// waits while a few seconds are queued: the memory stays that of a piece.
class Ecoute {
public:
    Ecoute();
    ~Ecoute();  // stops the sound
    Ecoute(const Ecoute&) = delete;
    Ecoute& operator=(const Ecoute&) = delete;

    // Connects to the sound server; false with the message when none answers.
    bool ouvrir(const std::string& nom, std::string& erreur);

    // Queues n samples; false once the server has failed, with its reason.
    bool ecrire(const std::int16_t* echantillons, std::size_t n, std::string& erreur);

    // Waits until every sample queued has been heard; false with the reason.
    bool finir(std::string& erreur);

    // Drops what is queued and what the server holds, and returns once the
    // sound has stopped. From any thread.
    void arreter();

    // Blocks the signals that end a program in the calling thread (call it
    // before starting any other) and has a thread of its own wait for them:
    // the first one stops ecoute, then ends the program as that signal
    // would (a shell sees 130 for Ctrl-C).
    static void arreterSurSignal(Ecoute& ecoute);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

}  // namespace voxcat
