// SPDX-License-Identifier: GPL-3.0-or-later
// A voice's database: its speaker's recordings and an index of their phonemes, for unit selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxcat {

// Two files beside a voice's units (docs/base-de-sons.md describes them):
//   base.index  "voxcat-base 1\n", then the index, binary, little-endian
//   base.sons   each recording a FLAC stream, one after another
constexpr const char* fichierIndex = "base.index";
constexpr const char* fichierSons = "base.sons";
constexpr int versionBase = 1;
constexpr int dimensionCepstre = 12;
// Why a file built beside the index is missing, and the way out: a voice
// made before the file existed is made again from its recordings.
constexpr const char* absentAReconstruire = "absent (refaites la voix : faire-voix, ou Construire dans pupitre)";
// The most an index may hold: about a hundred times the natural voice's.
constexpr std::size_t maxOctetsIndex = std::size_t{256} << 20;  // c1..c12 of the shared mel analysis

// One phoneme of a recording, or a pause (named "_"). Its neighbours are the
// phones before and after it in the same recording.
struct PhoneBase {
    enum : std::uint8_t { debutMot = 1, accent = 2 };
    std::uint16_t nom = 0;           // index into BaseVoix::noms
    std::uint8_t drapeaux = 0;
    std::uint32_t debut = 0, fin = 0;  // samples from the recording's start
    // What the join cost compares, at its start [0] and its end [1]: the mel
    // cepstrum of the 10 ms frame there, F0 (Hz, 0 unvoiced), level (dB).
    float f0[2] = {0, 0};
    float niveau[2] = {0, 0};
    float cepstre[2][dimensionCepstre] = {};
};

struct EnregistrementBase {
    std::uint64_t octet = 0;          // its FLAC stream in base.sons
    std::uint32_t octets = 0;
    std::uint32_t echantillons = 0;   // decoded
    std::uint32_t premierPhone = 0, phones = 0;
    std::uint32_t premiereMarque = 0, marques = 0;
};

struct BaseVoix {
    int frequence = 0;                 // of every recording
    float gain = 1;                    // applied to the decoded samples: the loudness of the voice's units
    std::vector<std::string> noms;     // phoneme names as voix/sons.txt names them
    std::vector<EnregistrementBase> enregistrements;
    std::vector<PhoneBase> phones;
    std::vector<std::uint32_t> marques;  // period marks, samples from each recording's start, increasing
    std::string dossier;               // where it was read from

    bool vide() const { return enregistrements.empty(); }
    // A coded sample as speech uses it: full scale 1 as libsndfile reads
    // 16-bit FLAC (32768), the gain applied.
    float amplitude(std::int16_t x) const { return x / 32768.0f * gain; }
    // The index of phoneme nom in noms, or -1.
    int numero(const std::string& nom) const;
};

// The index as bytes, for recordings whose FLAC streams take tailleSons bytes.
std::string ecrireIndex(const BaseVoix& base);

// Reads an index from its bytes, checking everything a reader relies on:
// the version line, sizes that match the counts, every phone and mark
// inside its recording, every recording inside tailleSons bytes, finite
// numbers. False with the reason (in French) otherwise.
bool lireIndex(const std::string& octets, std::uint64_t tailleSons, BaseVoix& base, std::string& raison);

// Loads dossier's database. A voice without base.index and base.sons: true,
// base left empty. A database that cannot be read or that lireIndex refuses:
// false, with the file named in erreur.
bool chargerBase(const std::string& dossier, BaseVoix& base, std::string& erreur);

// Samples [debut, fin) of recording i as coded (16-bit), decoded from
// base.sons: libFLAC seeks to the frame that holds debut, so only the frames
// the stretch covers are decoded. son is resized to fin - debut. False with
// the file named in erreur when it cannot be read, the stretch is not inside
// the recording, or the recording decodes otherwise than the index says.
bool lireExtrait(const BaseVoix& base, std::size_t i, std::uint32_t debut, std::uint32_t fin,
                 std::vector<std::int16_t>& son, std::string& erreur);

// Recording i's samples (full scale 1, gain applied), decoded from base.sons.
// False with the file named in erreur as lireExtrait.
bool lireEnregistrement(const BaseVoix& base, std::size_t i, std::vector<float>& son, std::string& erreur);

// The FLAC frames the recordings are coded in: the blocks speaking decodes.
constexpr std::uint32_t echantillonsTrame = 1024;
constexpr std::uint32_t ordreFlac = 8;  // the predictors' highest order

// One recording coded as FLAC (16-bit, mono, frames of echantillonsTrame):
// samples in the 16-bit range.
bool coderFlac(const std::vector<std::int16_t>& x, int frequence, std::string& octets, std::string& erreur);

// Writes base.index and base.sons into dossier, sons being the FLAC streams
// one after another as base's recordings say, the acoustic groups of its
// phones (acoustique.h) and their prosody model (modeleprosodique.h), both
// built from the index. False naming the file.
bool ecrireBase(const std::string& dossier, const BaseVoix& base, const std::string& sons, std::string& erreur);
// Those groups alone (acoustique.cpp), built from base and written into dossier.
bool ecrireFichierAcoustique(const std::string& dossier, const BaseVoix& base, std::string& erreur);
// The prosody model of its phones alone (modeleprosodique.cpp), the same way.
bool ecrireFichierProsodie(const std::string& dossier, const BaseVoix& base, std::string& erreur);

}  // namespace voxcat
