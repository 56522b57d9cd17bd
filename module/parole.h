// SPDX-License-Identifier: GPL-3.0-or-later
// The speaking side of the module: messages rendered sentence by sentence and sent as audio, paced, stoppable.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canal.h"
#include "lecture.h"
#include "protocole.h"
#include "synthese.h"

namespace voxcat {

// What the module is told at start: which voice speaks.
struct Configuration {
    std::string voixParDefaut;  // a name or a directory, as chercherVoix reads it
};

// How far ahead of what the server is playing the audio is sent: enough that
// the sound never waits for the pipe, little enough that a STOP is heard at
// once (what is sent is played).
constexpr double avanceSecondes = 0.08;

class Parole : public Orateur {
public:
    Parole(Canal& canal, Configuration configuration);
    ~Parole() override;

    bool initialiser(std::string& etat) override;
    std::vector<VoixDecrite> voix() const override;
    void regler(const std::string& nom, const std::string& valeur) override;
    bool aQuoiDire(const Message& message) override;
    void parler(Message message) override;
    void arreter() override;
    void suspendre() override;
    void terminer() override;

    struct Travail;  // one message being spoken

private:
    Canal& canal_;
    Configuration configuration_;
    Synthese synthese_;  // used by one message's thread at a time
    std::string voix_;   // the directory of the voice speaking
    std::string dossierParDefaut_;  // the default voice's directory, found at INIT
    std::string voixDemandee_;  // the name that chose the voice speaking (synthesis_voice)
    std::string voixRefusee_;   // the name last asked for, when it was refused
    ReglagesDuServeur reglages_;
    Ponctuation ponctuation_ = Ponctuation::aucune;
    Capitales capitales_ = Capitales::aucune;
    bool epellation_ = false;
    std::unique_ptr<Travail> travail_;

    std::string voixParDefaut() const;  // its directory
    void finirTravail();
};

}  // namespace voxcat
