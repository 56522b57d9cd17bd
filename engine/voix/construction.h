// SPDX-License-Identifier: GPL-3.0-or-later
// A voice built from recordings of read text: aligned, its units chosen, brought to one pitch, encoded.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace voxcat {

// One line of a transcript: "name: text".
struct LigneTranscription {
    std::string nom;
    std::string texte;
    int ligne = 0;
};

// Reads a transcript: lines "name: text"; empty lines and lines starting
// with ';' or '#' are passed over, as are lines whose text is only a
// bracketed note ("[tones]", "(beep)"). False, naming the line, for a line
// without ':' or a name given twice.
bool lireTranscription(const std::string& chemin, std::vector<LigneTranscription>& lignes, std::string& erreur);

// A recording named nom in dossier: nom.wav, or else the first of nom.flac,
// nom.ogg, nom.aiff, nom.au that exists. Empty when there is none.
std::string trouverEnregistrement(const std::string& dossier, const std::string& nom);

// A recording through libsndfile, mixed to one channel, in the signed 16-bit
// range. False with the reason: it does not decode, it is silent, it is clipped.
bool lireEnregistrementBrut(const std::string& chemin, std::vector<float>& son, int& frequence, std::string& erreur);

struct ReglagesVoix {
    std::string table;            // the sound table, voix/sons.txt
    std::string voixEspeak = "fr+f3";
    int fils = 1;
    double mcdVise = 10;          // the MCD each unit's coding keeps within (0: qualite as given)
    double qualite = 6;           // the encoder's quality
    double debitMax = 20000;      // and its ceiling in bytes per second (0: none)
    // The voice's gain in dB to the standard loudness, written in its
    // marques.txt (marques.h) when not 0: measured, not built.
    double gain = 0;
    // Progress: the stage's name, its share done (0 to 1).
    std::function<void(const std::string&, double)> avancement;
    // When not empty, a file that tells where each unit was cut from.
    std::string journal;
    // A recording left out, and why.
    std::function<void(const std::string&, const std::string&)> ecarte;
    // Replace an existing voice even with a build that does not look sound.
    bool remplacer = false;
};

// The longest recording taken, in seconds: a sentence read lasts seconds,
// and a longer file is refused from its header, before it is decoded.
constexpr double dureeMaxEnregistrement = 600;

// A build that replaces a voice keeps at least partMinRemplacement of its
// recordings, and their alignment costs say their texts with a margin on two
// figures. Takes of espeak-ng cost some 0.6 on their texts; the natural
// voice's 38 first recordings a median of 1.12, 3 % of them over 1.2; the
// same recordings given the texts of others (rotated by 1 or 7) 1.24 and
// 1.27, 79 % and 83 % over 1.2. So their median must stay under
// coutMaxRemplacement, and no more than partMaxHorsLimite of them may cost
// more than coutMaxPrise. A set whose texts do not go with its recordings
// falls outside, even when the check of each take against the others keeps
// most of them (each judged by the others' median, which is as bad as it).
constexpr double partMinRemplacement = 0.75;
constexpr double coutMaxRemplacement = 1.17;
constexpr double coutMaxPrise = 1.2;
constexpr double partMaxHorsLimite = 0.2;

// Whether gardes recordings kept of total, with these alignment costs, make
// a voice sound enough to replace another; chiffres says the figures either way.
bool constructionSaine(std::size_t gardes, std::size_t total, const std::vector<double>& couts, std::string& chiffres);

struct BilanVoix {
    int prises = 0;          // recordings used
    int ecartees = 0;        // recordings left out
    int unites = 0;          // units written
    int entieres = 0;        // units found whole in a recording
    double f0 = 0;           // the pitch every unit was brought to, Hz
    double secondes = 0;     // of sound in the units
    std::size_t octets = 0;  // of unit files
    std::vector<std::string> manquantes;  // units no recording makes, when that failed the build
    std::size_t octetsBase = 0;  // of the database's recordings
};

// Builds a voice into dossierVoix from a transcript and the folder of its
// recordings: every unit of the table, "marques.txt", "exemple.txt" and the
// database of its recordings for unit selection (base.h). The voice is made
// in a new directory beside dossierVoix (VOIX.neuf-PID) and put in its place
// only when whole: on failure (a transcript line whose recording is missing,
// a unit that no recording can make, a file that cannot be written, a build
// that does not look sound to replace a voice with) dossierVoix stays as it
// was, and erreur says why. New directories left by builds whose process is
// gone are removed first. The same inputs give the same bytes, whatever the
// number of threads.
bool construireVoix(const ReglagesVoix& reglages, const std::string& transcription, const std::string& dossierSons,
                    const std::string& dossierVoix, BilanVoix& bilan, std::string& erreur);

// For a program that builds voices, called first in main, before any other
// thread: the signals that end a program are taken by a thread of its own,
// which removes the voice being written beside its place, then ends the
// process by the same signal. A signal that comes before the new voice
// takes the old one's place cancels it, even when its thread has not run yet;
// one that comes while it does waits until it has.
void retirerVoixNeuveAuxSignaux();

// A sentence of a reading script to record, and the units of those asked
// for that it says.
struct PhraseALire {
    int ligne = 0;  // in the script, from 1
    std::string texte;
    std::vector<std::string> unites;
};

// What to record for the units named (by their names in the sound table):
// sentences of the reading script (one a line), as few as will do, the one
// that says the most of them first; units that no sentence says, or that are
// not in the table, in introuvables. False with the reason when the table or
// the script does not read, or libespeak-ng cannot start.
bool phrasesALire(const std::string& table, const std::string& script, const std::vector<std::string>& unites,
                  std::vector<PhraseALire>& phrases, std::vector<std::string>& introuvables, std::string& erreur);

}  // namespace voxcat
