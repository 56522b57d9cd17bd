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
    // The signs said from punctuation "some" up (UTF-8); empty: lecture.h's own.
    std::string listePonctuation;
    // How much higher a capital is said with cap_let_recogn "icon", a factor
    // less one (0.3: a third higher, about 4.5 semitones).
    double hausseCapitales = 0.3;
    // Where the sound icons lie, NAME.wav or NAME, as speech-dispatcher's own
    // modules find them.
    std::string dossierIcones = "/usr/share/sounds/sound-icons";
};

// The longest sound icon played, in seconds: an icon is a click or a chime.
constexpr double iconeMaximale = 5;

// A sound icon's samples at tauxEchantillonnage, mono: the file named (a
// regular file, any format libsndfile reads, its channels mixed); false with
// the reason.
bool lireIcone(const std::string& chemin, std::vector<std::int16_t>& son, std::string& erreur);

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
