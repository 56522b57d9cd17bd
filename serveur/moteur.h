// SPDX-License-Identifier: GPL-3.0-or-later
// The server's engine: its voices read once, requests rendered on a pool of threads, each answer handed out a piece at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discours.h"
#include "dossier.h"
#include "memoire.h"

namespace voxcat {

// A voice the server speaks with, read once at its start.
struct VoixServie {
    std::string nom;
    std::string dossier;
    LieuVoix lieu = LieuVoix::installee;
    std::string licence;      // an SPDX name, or empty when the voice does not say
    std::string attribution;  // the first line of its ATTRIBUTION file, or empty
    std::unique_ptr<VoixEnMemoire> voix;
};

struct Limites {
    std::size_t texteMax = 100000;           // bytes of text a request may hold
    std::chrono::seconds dureeMax{120};      // a request's rendering, from its start
    unsigned fils = 0;                       // rendering threads; 0: one per core
    std::size_t attenteMax = 256;            // requests waiting for a thread, beyond which one is refused
    std::size_t echantillonsEnAvance = 441000;  // samples a request renders ahead of its reader
};

// One request's rendering. The pool writes its pieces; the connection reads
// them in order, then its end or why it failed.
class Tache {
public:
    // The next piece (true), or false at the end: erreur empty when all was
    // said, else why it stopped. Waits for the pool.
    bool suivant(std::vector<std::int16_t>& son, std::string& erreur);
    // The reader is gone: the rendering stops where it stands.
    void abandonner();

private:
    friend class Moteur;
    const VoixServie* voix = nullptr;
    std::string texte;
    Reglages reglages;
    GenreTexte genre = GenreTexte::automatique;
    std::chrono::steady_clock::time_point limite;
    std::size_t enAvance = 0;

    std::mutex verrou;
    std::condition_variable change;
    std::deque<std::vector<std::int16_t>> pieces;
    std::size_t echantillons = 0;  // waiting in pieces
    bool fini = false;
    std::string erreur;
    std::atomic<bool> arret{false};
};

class Moteur {
public:
    explicit Moteur(const Limites& limites = {});
    ~Moteur();  // the requests under way end with an error, the threads are joined
    Moteur(const Moteur&) = delete;
    Moteur& operator=(const Moteur&) = delete;

    // Reads every voice listerVoix finds (those that cannot speak are left
    // out, named in avertissements) and starts the threads. False when no
    // voice can speak.
    bool demarrer(std::string& avertissements);

    const std::vector<std::unique_ptr<VoixServie>>& voix() const { return voix_; }
    // The voice of that name (names only, never paths); null when unknown.
    const VoixServie* trouver(const std::string& nom) const;
    // The default voice: the one dire speaks with, else the first.
    const VoixServie* parDefaut() const { return defaut_; }
    // The names, for messages: "espeak, naturelle".
    std::string noms() const;

    // Queues a request: plain text or SSML (genre), said as dire says it
    // (direDocument, the installed and the user's lexicons). Null with why
    // when it cannot be taken (too long a text, too many waiting).
    std::shared_ptr<Tache> lancer(const VoixServie& voix, std::string texte, const Reglages& r, std::string& erreur,
                                  GenreTexte genre = GenreTexte::automatique);

    const Limites& limites() const { return limites_; }
    unsigned fils() const { return static_cast<unsigned>(fils_.size()); }

private:
    void travailler();
    void rendre(Tache& t);

    Limites limites_;
    std::vector<std::unique_ptr<VoixServie>> voix_;
    const VoixServie* defaut_ = nullptr;
    std::vector<std::thread> fils_;
    std::mutex verrou_;
    std::condition_variable travail_;
    std::deque<std::shared_ptr<Tache>> attente_;
    unsigned occupes_ = 0;
    bool fin_ = false;
};

// Why a request's text is refused before it is rendered ("" when it can be said).
inline const char* const texteTropLong = "texte trop long";
inline const char* const serveurOccupe = "serveur occupé : trop de demandes en attente";
inline const char* const tempsDepasse = "temps de rendu dépassé";

}  // namespace voxcat
