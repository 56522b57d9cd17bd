// SPDX-License-Identifier: GPL-3.0-or-later
// Unit selection: the phones of a voice's database that say a phoneme sequence best, and their sound joined.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "acoustique.h"
#include "base.h"
#include "contexte.h"
#include "modeleprosodique.h"
#include "phonemes.h"

namespace voxcat {

// Every weight of the search, in one table. A cost of 1 is about one
// neighbour of the wrong class, or one join between two stretches.
struct PoidsSelection {
    // Target cost: how far a phone of the database is from the place it is wanted in.
    double voisin = 1;        // a neighbour of another class; half for another phoneme of the same class
    double debutMot = 0.5;    // a word starts at one and not the other
    double finGroupe = 2;     // a pause follows one and not the other: lengthening and creak
    double finCoupee = 2;     // more where the pause is wanted: a phone its speaker went on from ends the phrase cut, short
    double debutGroupe = 0.5; // a pause comes before one and not the other
    double accent = 0.3;      // stressed in one and not the other
    double duree = 1;         // per unit of |ln(duration / the one wanted)|: the model's, else the phoneme's typical one in that place
    // Per semitone between the model's melody and the phone's over their keys
    // (start, middle, end; where both are voiced). 0.1 scored the same on the
    // leave-one-out set with fewer F0 jumps, but took harder onsets for a text's first sound.
    double f0Modele = 0;
    double acoustique = 1;    // per unit of distance to the centre of the group its wanted context falls in (acoustique.h)
    // Join cost, zero between phones contiguous in a recording.
    double jointure = 1;      // every join between stretches of different places
    double cepstre = 0.2;     // per unit of mel cepstral distance against each side's own continuation
    double f0 = 0.3;          // per semitone between the two sides
    double niveau = 0.05;     // per dB against the first side's own continuation
    double jointureMuette = 4;  // a join on either side of a phone laid on silence (muet)
    // A phone whose louder edge is this many dB under its phoneme's typical one is silence, not that phoneme.
    double muet = 20;
    // Pruning.
    int candidats = 50;      // per phone, the best by target cost, with the successors of the previous phone's
    int predecesseurs = 16;  // the best paths each candidate is tried after (and always its own predecessor)
};

// What the search needs of a database, computed once: the phones of each
// phoneme, each phone's neighbours, each phoneme's typical durations.
class Selecteur {
public:
    // prosodie, when given (and kept alive as long), is the speaker's
    // prosody model the target cost measures durations and melody against;
    // acoustique, the groups of the database's phones it measures their sound against.
    explicit Selecteur(const BaseVoix& base, const PoidsSelection& poids = PoidsSelection{},
                       const ModeleProsodie* prosodie = nullptr, const Acoustique* acoustique = nullptr);

    // For a stretch of phonemes between two pauses (none of them a pause),
    // a phone of the database for each: the sequence whose target and join
    // costs add up least (Viterbi over the pruned candidates). A phoneme the
    // database lacks takes a phone of its class; -1 where there is none.
    // arret, when given, is read at each phoneme: once it is true the
    // search gives up and returns no choice at all (an empty vector).
    std::vector<std::int32_t> choisir(const std::vector<PhonemeLu>& suite,
                                      const std::atomic<bool>* arret = nullptr) const;
    // The same for a stretch that sits in its utterance as place says (the
    // first overload: the utterance's only stretch).
    std::vector<std::int32_t> choisir(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place,
                                      const std::atomic<bool>* arret = nullptr) const;

    // The costs, each alone, for measures and tests.
    double coutCible(const std::vector<PhonemeLu>& suite, std::size_t i, std::uint32_t phone,
                     const PlaceGroupe& place = PlaceGroupe{}) const;
    // What the model wants of each phoneme of suite in place; empty without a model.
    std::vector<ProsodiePhone> prosodieVoulue(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place) const;
    double coutJointure(std::uint32_t a, std::uint32_t b) const;

    const BaseVoix& base() const { return base_; }
    std::uint32_t enregistrement(std::uint32_t phone) const { return enregistrement_[phone]; }
    // The next phone of the same recording, or -1.
    std::int32_t suivant(std::uint32_t phone) const { return suivant_[phone]; }
    // The one before, or -1. Both pass over a pause shorter than the speaker makes.
    std::int32_t precedent(std::uint32_t phone) const { return precedent_[phone]; }

private:
    // What the target cost compares of each phone, laid flat for the search's inner loop.
    enum : std::uint8_t { traitDebutMot = 1, traitAccent = 2, traitPauseAvant = 4, traitPauseApres = 8 };
    double voisinageNoms(int nomVoulu, int nom) const;
    // The group of its phoneme each wanted phoneme falls in (-1 none), and a
    // phone's distance to it: a phone of another phoneme has none.
    std::vector<int> groupesVoulus(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place) const;
    double coutAcoustique(int nom, int groupe, std::uint32_t phone) const {
        if (groupe < 0 || base_.phones[phone].nom != nom || acoustique_->rangees[phone] == Acoustique::aucuneRangee)
            return 0;
        return poids_.acoustique * acoustique_->distance(phone, nom, groupe);
    }
    int numero(const std::string& nom) const;
    // The phones that may say phoneme nom (its number, or -2 with its name for one the database lacks).
    const std::vector<std::uint32_t>& candidats(int nom, const std::string& nomLu) const;

    const BaseVoix& base_;
    PoidsSelection poids_;
    int pause_ = -1;                               // the pause's number among the names
    std::vector<int> classe_;                      // of each name
    std::map<std::string, int> numeros_;
    std::vector<std::vector<std::uint32_t>> parNom_;
    std::map<int, std::vector<std::uint32_t>> parClasse_;  // for a phoneme the speaker never said
    std::vector<std::int32_t> precedent_, suivant_;
    std::vector<std::uint32_t> enregistrement_;
    std::vector<float> dureeType_[2];              // per name, s: inside a group, before a pause
    std::vector<std::int16_t> nomAvant_, nomApres_;  // each phone's neighbours' names, the pause at an edge
    std::vector<std::uint8_t> traits_;
    std::vector<std::uint8_t> muet_;               // 1 for a phone laid on silence (PoidsSelection::muet)
    std::vector<double> coutDuree_[2];             // each phone's duration term: inside a group, before a pause
    std::vector<float> demiTons_[2];               // F0 at each phone's start and end, semitones over 1 Hz; 0 unvoiced
    const ModeleProsodie* prosodie_ = nullptr;
    std::vector<ProsodiePhone> mesures_;           // each phone's prosody, for the model's terms
    const Acoustique* acoustique_ = nullptr;
};

// The recordings' sound where speech uses it, decoded block by block (one
// FLAC frame each, where a seek lands) and kept, the most recently used
// first, up to octetsMax bytes of samples: the pieces of a text and the texts
// that follow use the same stretches again and again. Safe to share between
// threads.
class Enregistrements {
public:
    static constexpr std::uint32_t echantillonsBloc = echantillonsTrame;  // one FLAC frame
    static constexpr std::size_t octetsParDefaut = std::size_t{3} << 19;  // 49 s of 16 kHz recordings

    explicit Enregistrements(const BaseVoix& base, std::size_t octetsMax = octetsParDefaut)
        : base_(base), octetsMax_(octetsMax) {}
    ~Enregistrements();
    Enregistrements(const Enregistrements&) = delete;
    Enregistrements& operator=(const Enregistrements&) = delete;

    // Samples [debut, fin) of recording i (full scale 1, gain applied) into
    // son. False with the file named in erreur as lireExtrait.
    bool lire(std::size_t i, std::uint32_t debut, std::uint32_t fin, std::vector<float>& son, std::string& erreur);
    // The bytes of samples kept.
    std::size_t octets() const;

private:
    using Cle = std::uint64_t;  // the recording, then its block
    struct Bloc {
        std::vector<std::int16_t> son;
        std::list<Cle>::iterator rang;
    };

    // Blocks [premier, jusqua) of recording i, decoded from their frames
    // alone; false (nothing said) where the frames cannot be found that way.
    bool decoderBlocs(std::size_t i, std::uint32_t premier, std::uint32_t jusqua, std::vector<std::int16_t>& x);

    const BaseVoix& base_;
    const std::size_t octetsMax_;
    mutable std::mutex verrou_;
    // Where each recording's FLAC frames start in its stream, found once by
    // their headers (the streams carry no seek table, and libFLAC's search
    // for a frame decodes its way there): a block is then decoded from its
    // own frame. The first entry is the end of the stream's header; empty
    // for a recording not yet looked at, one entry for one whose frames
    // were not found (it is decoded by seeking).
    std::vector<std::vector<std::uint32_t>> trames_;
    int fd_ = -1;
    std::unordered_map<Cle, Bloc> blocs_;
    std::list<Cle> recents_;  // most recently used first
    std::size_t octets_ = 0;
};

// The sound of chosen phones, appended at the database's rate.
struct ParoleChoisie {
    std::vector<float> son;
    std::vector<std::size_t> marques;  // period marks in son, increasing
    std::vector<std::size_t> fins;     // where each phone ends in son
};

// Joins the stretches of phones chosen for one stretch of speech: each join
// pitch-synchronous (cut at the period marks nearest the phone boundary and
// overlap-added over one period) where both sides are voiced, over 3 ms
// otherwise; a level that would jump at a join brought to the first side's
// own continuation and back over the first 80 ms. An end its recording
// pauses at runs on into that pause while the sound dies away (its last
// decay, a first sound's onset: the aligner gives them to the pause), and a
// pause shorter than the speaker makes does not part the phones around it.
// Fades of 2 ms at both ends. False with the file named in erreur when a recording cannot be read.
bool joindre(const Selecteur& s, const std::vector<std::int32_t>& choix, Enregistrements& enregistrements,
             ParoleChoisie& parole, std::string& erreur);

// The recordings' own floor, their room tone, at the database's rate: the
// middle of one of the longest pauses the speaker makes, at the level most
// of them have and with no frame much over it (no breath, no click). Empty for a database with
// no pause long enough. False with the file named in erreur when a recording
// cannot be read.
bool fondDeSalle(const Selecteur& s, Enregistrements& enregistrements, std::vector<float>& fond, std::string& erreur);

// Where fondDeSalle takes the floor from: samples [debut, fin) of recording
// enregistrement. Chosen once when the voice is built (it decodes the longest
// pauses to compare them) and kept in its marques.txt, so that speaking reads
// only that stretch; fin == 0 for a database with no pause long enough.
struct EmplacementFond {
    std::uint32_t enregistrement = 0, debut = 0, fin = 0;
};
bool choisirFond(const Selecteur& s, Enregistrements& enregistrements, EmplacementFond& ou, std::string& erreur);

// The floor read from where it lies; false when that stretch is not in the
// database (a marques.txt of another voice) or cannot be read.
bool lireFond(const BaseVoix& base, Enregistrements& enregistrements, const EmplacementFond& ou,
              std::vector<float>& fond, std::string& erreur);

// n samples of that floor for a pause, from its start, looped with a short
// overlap where it runs out and faded in and out over a few ms at the
// pause's two ends (the speech around it fades to it). Silence for no floor.
void poserFond(const std::vector<float>& fond, int frequence, std::size_t n, std::vector<float>& sortie);

}  // namespace voxcat
