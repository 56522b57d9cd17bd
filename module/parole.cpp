// SPDX-License-Identifier: GPL-3.0-or-later
// Speaking a message: one thread renders it sentence by sentence, another sends the audio at the pace it is played.
#include "parole.h"

#include <malloc.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "discours.h"
#include "document.h"
#include "dossier.h"
#include "epeler.h"
#include "journal.h"
#include "reechantillonnage.h"
#include "rendu.h"
#include "ssml.h"

namespace voxcat {

namespace {

constexpr std::size_t echantillonsParBloc = 1024;  // 23 ms: a STOP waits for no more
// Rendered audio kept ahead of the sending: enough to ride over a slow
// sentence, bounded so that a 10 MB text is never rendered all at once.
constexpr std::size_t fileMaximale = 20 * tauxEchantillonnage;

struct Evenement {
    std::vector<std::int16_t> audio;
    std::string marque;
    bool estMarque = false;
};

// An integer -100..100, strictly written.
bool lireEntier(const std::string& v, int& x) {
    char* fin = nullptr;
    const long n = std::strtol(v.c_str(), &fin, 10);
    if (v.empty() || *fin != '\0' || n < -100 || n > 100) return false;
    x = static_cast<int>(n);
    return true;
}

// The one letter a message says, blanks left out, as a screen reader's echo
// sends a key typed (Orca: "<mark name="0:1"/>M "); empty for anything else.
std::string lettreSeule(const std::vector<Morceau>& morceaux) {
    std::string lettre;
    for (const Morceau& m : morceaux) {
        if (m.genre == Morceau::marque) continue;
        if (m.genre != Morceau::texte) return {};
        const std::size_t d = m.contenu.find_first_not_of(" \t\r\n");
        if (d == std::string::npos) continue;
        const std::size_t f = m.contenu.find_last_not_of(" \t\r\n");
        if (!lettre.empty()) return {};
        lettre = m.contenu.substr(d, f + 1 - d);
    }
    // One code point: an ASCII letter, or one multibyte character (É, ç).
    const unsigned char c = lettre.empty() ? 0 : static_cast<unsigned char>(lettre[0]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || lettre.size() != n || (n == 1 && !std::isalpha(c))) return {};
    return lettre;
}

}  // namespace

bool lireIcone(const std::string& chemin, std::vector<std::int16_t>& son, std::string& erreur) {
    struct stat st;
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        erreur = "pas de fichier " + chemin;
        return false;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(chemin.c_str(), SFM_READ, &info);
    if (!f) {
        erreur = chemin + " illisible (" + sf_strerror(nullptr) + ")";
        return false;
    }
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 192000 ||
        info.frames > static_cast<sf_count_t>(iconeMaximale * info.samplerate)) {
        sf_close(f);
        erreur = chemin + ": pas un son d'icône (plus de " + std::to_string(static_cast<int>(iconeMaximale)) + " s ?)";
        return false;
    }
    std::vector<float> entrelace(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t lus = sf_readf_float(f, entrelace.data(), info.frames);
    sf_close(f);
    std::vector<float> mono(static_cast<std::size_t>(std::max<sf_count_t>(lus, 0)));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float somme = 0;
        for (int c = 0; c < info.channels; ++c) somme += entrelace[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = somme / static_cast<float>(info.channels);
    }
    std::vector<float> x;
    if (info.samplerate == tauxEchantillonnage) {
        x = std::move(mono);
    } else if (!reechantillonner(mono, info.samplerate, tauxEchantillonnage, x, erreur)) {
        return false;
    }
    son.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        son[i] = static_cast<std::int16_t>(std::lround(std::clamp(x[i], -1.f, 32767.f / 32768.f) * 32768.f));
    return true;
}

struct Parole::Travail {
    Canal& canal;
    Synthese& synthese;
    Message message;
    std::string voix, voixDeSecours;
    ReglagesDuServeur reglages;
    Ponctuation ponctuation;
    Capitales capitales;
    bool epellation;
    const Configuration& configuration;

    std::mutex verrou;
    std::condition_variable signal;
    std::deque<Evenement> file;
    std::size_t enFile = 0;  // samples in file
    bool produit = false;    // the whole message is in file
    std::atomic<bool> arret{false}, pause{false};
    std::thread producteur, emetteur;

    Travail(Canal& c, Synthese& s, Message m, std::string v, std::string secours, const ReglagesDuServeur& r,
            Ponctuation p, Capitales cap, bool epeler, const Configuration& conf)
        : canal(c), synthese(s), message(std::move(m)), voix(std::move(v)), voixDeSecours(std::move(secours)),
          reglages(r), ponctuation(p), capitales(cap), epellation(epeler), configuration(conf) {}

    void arreter() {
        {
            std::lock_guard<std::mutex> garde(verrou);
            arret = true;
            // What was rendered ahead is never sent: its memory goes now, not at the next message.
            file.clear();
            enFile = 0;
        }
        signal.notify_all();
    }

    void pousser(Evenement e) {
        std::unique_lock<std::mutex> garde(verrou);
        signal.wait(garde, [&] { return arret || enFile < fileMaximale; });
        if (arret) return;
        enFile += e.audio.size();
        file.push_back(std::move(e));
        signal.notify_all();
    }

    // The message's texts, said through the one path from text to sound.
    std::unique_ptr<Elocution> elocution;

    // texte said with the server's settings times the factors of the
    // <prosody> around it (1: none).
    void dire(std::string_view texte, bool capitale, const Morceau* prosodie = nullptr) {
        if (!elocution) return;
        std::string erreur;
        Reglages r = reglagesProsodie(reglages, capitale, configuration.hausseCapitales);
        if (prosodie) {
            r.vitesse *= prosodie->vitesse;
            r.hauteur *= prosodie->hauteur;
            r.volume *= prosodie->volume;
        }
        if (!elocution->dire(texte, r, arret, erreur)) journal("phrase non dite (" + erreur + ")");
    }

    // What the text said last still holds, before a mark, a break or the end.
    void clore() {
        if (elocution) elocution->clore();
    }

    // Once the first sentence is out, rendering ahead gives way: the sending
    // thread, the server and the sound chain must not wait for the CPU behind
    // sentences that play seconds later. Each message has a thread of its own,
    // so the next one starts at full speed again.
    bool cede = false;
    void ceder() {
        if (cede) return;
        cede = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    }

    void dire(const std::vector<Segment>& segments, const Morceau* prosodie = nullptr) {
        for (const Segment& s : segments) dire(s.texte, s.capitale, prosodie);
    }

    void produire() {
        std::string erreur;
        if (!synthese.charger(voix, erreur)) {
            journal("voix " + voix + " illisible (" + erreur + "), " + voixDeSecours + " parle");
            voix = voixDeSecours;
        }
        if (const VoixEnMemoire* v = synthese.voix(voix)) {
            elocution = std::make_unique<Elocution>(*v, [this](std::vector<std::int16_t>&& son) {
                pousser({std::move(son), {}, false});
                ceder();
            });
        } else {
            journal("pas de voix pour ce message: " + voix);
        }
        switch (message.genre) {
        case Message::texte: {
            // The front end every program reads through (SSML, the lexicons,
            // the normalisation), as the server's text may be read: what it can.
            // What is malformed was logged when the message came (aQuoiDire).
            std::string ignore;
            std::vector<Morceau> morceaux;
            const std::shared_ptr<const Lexique> lexique = lexiqueParDefaut(ignore);
            lireDocument(message.contenu, GenreTexte::ssml, lexique.get(), morceaux, ignore, false);
            // A lone letter is a key echoed: said as CHAR says it, a capital
            // as the capitals setting asks (spelled "majuscule", or higher).
            // (Read before the normalisation, which takes "M" for "monsieur".)
            std::string lettre;
            if (capitales != Capitales::aucune) lettre = lettreSeule(lireSsml(message.contenu, ignore));
            for (const Morceau& m : morceaux) {
                if (arret) break;
                switch (m.genre) {
                case Morceau::texte:
                    if (!lettre.empty()) {
                        if (m.contenu.find_first_not_of(" \t\r\n") != std::string::npos) dire(epelerTexte(lettre, capitales), &m);
                    } else if (epellation)
                        dire(epelerTexte(m.contenu, capitales), &m);
                    else
                        dire(direPonctuation(m.contenu, ponctuation, configuration.listePonctuation), false, &m);
                    break;
                case Morceau::epeler: dire(epelerTexte(m.contenu, capitales), &m); break;
                case Morceau::silence:
                    if (m.millisecondes == 0) break;
                    // The break is the pause, as dire and the library say it: the
                    // text before it asks for none of its own, and the marks after
                    // it stand where their word timings do.
                    if (elocution) elocution->terminer();
                    // The rest level as the voice's samples carry it, so that a pause joins the speech around it.
                    pousser({std::vector<std::int16_t>(
                                 static_cast<std::size_t>(m.millisecondes) * tauxEchantillonnage / 1000,
                                 sonEntendu(niveauDepart)),
                             {}, false});
                    break;
                case Morceau::marque:
                    clore();
                    pousser({{}, m.contenu, true});
                    break;
                }
            }
            break;
        }
        case Message::caractere: dire(epelerTexte(message.contenu == "space" ? " " : message.contenu, capitales)); break;
        case Message::touche: dire(direTouche(message.contenu, capitales)); break;
        case Message::icone: {
            // As speech-dispatcher's own modules: the file of that name in the icons' folder, else nothing.
            std::string erreur;
            std::vector<std::int16_t> son;
            const std::string& nom = message.contenu;
            const std::string dossier = configuration.dossierIcones + "/";
            if (nom.find('/') != std::string::npos || nom == "." || nom == "..") {
                journal("icône refusée: " + nom.substr(0, 60));
            } else if (lireIcone(dossier + nom, son, erreur) || lireIcone(dossier + nom + ".wav", son, erreur)) {
                pousser({std::move(son), {}, false});
            } else {
                journal("icône sans son: " + erreur);
            }
            break;
        }
        }
        if (!arret) clore();
        {
            std::lock_guard<std::mutex> garde(verrou);
            produit = true;
            signal.notify_all();
        }
        // Stopped, the message's text, pieces and sound rendered ahead are let go
        // here, off the thread that answers the server.
        if (arret) {
            elocution.reset();
            malloc_trim(0);
        }
    }

    // Sends what is produced, never more than avanceSecondes ahead of the
    // time it takes to play, and says how the message ended.
    void emettre() {
        using horloge = std::chrono::steady_clock;
        using secondes = std::chrono::duration<double>;
        bool commence = false;
        horloge::time_point t0;
        std::size_t envoyes = 0;
        const auto commencer = [&] {
            if (commence) return;
            commence = true;
            canal.ligne("701 BEGIN");
            t0 = horloge::now();
        };
        const auto finir = [&](const char* evenement) {
            commencer();
            canal.ligne(evenement);
            arreter();
        };

        std::unique_lock<std::mutex> garde(verrou);
        for (;;) {
            signal.wait(garde, [&] { return arret || !file.empty() || produit; });
            if (arret) return garde.unlock(), finir("703 STOP");
            if (file.empty()) return garde.unlock(), finir("702 END");
            Evenement e = std::move(file.front());
            file.pop_front();
            enFile -= e.audio.size();
            signal.notify_all();
            garde.unlock();
            commencer();

            if (e.estMarque) {
                canal.ligne("700-" + e.marque + "\n700 INDEX MARK");
                if (pause) return finir("704 PAUSE");
            }
            for (std::size_t k = 0; k < e.audio.size(); k += echantillonsParBloc) {
                garde.lock();
                for (;;) {
                    if (arret) break;
                    const double joue = secondes(horloge::now() - t0).count();
                    double avance = static_cast<double>(envoyes) / tauxEchantillonnage - joue;
                    if (avance < 0) {
                        // Behind (a slow sentence): the clock starts again from here.
                        t0 = horloge::now() - std::chrono::duration_cast<horloge::duration>(
                                                  secondes(static_cast<double>(envoyes) / tauxEchantillonnage));
                        avance = 0;
                    }
                    if (avance <= avanceSecondes) break;
                    signal.wait_for(garde, secondes(avance - avanceSecondes));
                }
                const bool stop = arret;
                garde.unlock();
                if (stop) return finir("703 STOP");
                const std::size_t n = std::min(echantillonsParBloc, e.audio.size() - k);
                if (!canal.audio(e.audio.data() + k, n)) return arreter();
                envoyes += n;
            }
            if (canal.ferme()) return arreter();
            garde.lock();
        }
    }
};

Parole::Parole(Canal& canal, Configuration configuration)
    : canal_(canal), configuration_(std::move(configuration)) {}

Parole::~Parole() { finirTravail(); }

// Looked for once, at INIT: every message names it (the voice to fall back on).
std::string Parole::voixParDefaut() const {
    return dossierParDefaut_.empty() ? chercherVoix(configuration_.voixParDefaut).dossier : dossierParDefaut_;
}

bool Parole::initialiser(std::string& etat) {
    const VoixTrouvee v = chercherVoix(configuration_.voixParDefaut);
    voix_ = dossierParDefaut_ = v.dossier;
    voixDemandee_ = "NULL";
    std::string erreur = v.defaut.empty() ? "" : v.nom + " " + v.defaut;
    if (!erreur.empty() || !synthese_.charger(voix_, erreur)) {
        etat = "voxcat: pas de voix (" + erreur + ")";
        return false;
    }
    etat = "voxcat: voix " + configuration_.voixParDefaut + " prête";
    return true;
}

// The voices the server may choose by name: those that can speak.
std::vector<VoixDecrite> Parole::voix() const {
    std::vector<VoixDecrite> liste;
    for (const VoixTrouvee& v : listerVoix())
        if (v.defaut.empty()) liste.push_back({v.nom, "fr-FR", "none"});
    return liste;
}

void Parole::regler(const std::string& nom, const std::string& valeur) {
    const auto refuser = [&] { journal("réglage ignoré: " + nom + "=" + valeur.substr(0, 60)); };
    if (nom == "rate" || nom == "pitch" || nom == "pitch_range" || nom == "volume") {
        int x;
        if (!lireEntier(valeur, x)) return refuser();
        (nom == "rate"    ? reglages_.vitesse
         : nom == "pitch" ? reglages_.hauteur
         : nom == "volume" ? reglages_.volume
                           : reglages_.etendue) = x;
    } else if (nom == "punctuation_mode") {
        if (valeur == "none") ponctuation_ = Ponctuation::aucune;
        else if (valeur == "some") ponctuation_ = Ponctuation::quelques;
        else if (valeur == "most") ponctuation_ = Ponctuation::plupart;
        else if (valeur == "all") ponctuation_ = Ponctuation::toute;
        else refuser();
    } else if (nom == "cap_let_recogn") {
        if (valeur == "none") capitales_ = Capitales::aucune;
        else if (valeur == "spell") capitales_ = Capitales::mot;
        else if (valeur == "icon") capitales_ = Capitales::hauteur;
        else refuser();
    } else if (nom == "spelling_mode") {
        if (valeur == "on" || valeur == "off") epellation_ = valeur == "on";
        else refuser();
    } else if (nom == "synthesis_voice") {
        // The server sends it before every message: the voice asked for as
        // before is not looked for again (a voice directory's listing, some
        // milliseconds before each first sound). A voice refused is said so
        // in the log, once, and the voice speaking goes on. No error reply:
        // speech-dispatcher (0.11.4) drops the message whose SET fails and
        // crashes at the next one.
        if (valeur == voixDemandee_ || valeur == voixRefusee_) return;
        voixRefusee_.clear();
        if (valeur == "NULL") {
            voix_ = voixParDefaut();
            voixDemandee_ = valeur;
            return;
        }
        // By name only, as LIST VOICES gave them: never a path. A name the
        // module does not know may be another module's voice, left from the
        // client's choice there: ignored, not refused.
        const VoixTrouvee v = voixNommee(valeur);
        if (v.lieu == LieuVoix::inconnue) return refuser();
        // Read aside when it changes (the server sends it before every
        // message), so that a bad voice is refused here and the one
        // speaking goes on.
        std::string erreur = v.defaut.empty() ? "" : "voix " + v.defaut;
        if (!erreur.empty() || (v.dossier != voix_ && !voixLisible(v.dossier, erreur))) {
            journal("voix " + v.nom + " refusée: " + erreur);
            voixRefusee_ = valeur;
            return;
        }
        if (v.dossier != voix_) journal("voix " + v.nom + " choisie: " + v.dossier);
        voix_ = v.dossier;
        voixDemandee_ = valeur;
    } else if (nom == "voice" || nom == "language") {
        // Any voice type and language: the voice is French and reads everything the French way.
    } else {
        refuser();
    }
}

bool Parole::aQuoiDire(const Message& message) {
    finirTravail();  // libespeak-ng is free now
    if (message.genre != Message::texte || epellation_) return true;  // every character is named
    std::string avertissement;
    const std::vector<Morceau> morceaux = lireSsml(message.contenu, avertissement);
    if (!avertissement.empty()) journal("SSML mal formé, lu comme du texte: " + avertissement);
    for (const Morceau& m : morceaux) {
        if (m.genre == Morceau::marque || (m.genre == Morceau::silence && m.millisecondes > 0)) return true;
        if (m.genre == Morceau::epeler && m.contenu.find_first_not_of(" \t\r\n") != std::string::npos) return true;
        if (m.genre != Morceau::texte) continue;
        const std::string texte = direPonctuation(m.contenu, ponctuation_, configuration_.listePonctuation);
        // A letter or a digit is always said; the rest, as the respeller finds it.
        for (char c : texte)
            if (std::isalnum(static_cast<unsigned char>(c))) return true;
        std::string paires, erreur;
        if (!epeler(texte, paires, erreur) || !paires.empty()) return true;
    }
    return false;
}

void Parole::parler(Message message) {
    finirTravail();
    travail_ = std::make_unique<Travail>(canal_, synthese_, std::move(message), voix_, voixParDefaut(), reglages_, ponctuation_,
                                         capitales_, epellation_, configuration_);
    Travail& t = *travail_;
    t.producteur = std::thread([&t] { t.produire(); });
    t.emetteur = std::thread([&t] { t.emettre(); });
}

void Parole::arreter() {
    if (travail_) travail_->arreter();
}

void Parole::suspendre() {
    if (travail_) travail_->pause = true;
}

void Parole::terminer() { finirTravail(); }

void Parole::finirTravail() {
    if (!travail_) return;
    travail_->arreter();
    if (travail_->producteur.joinable()) travail_->producteur.join();
    if (travail_->emetteur.joinable()) travail_->emetteur.join();
    const bool grand = travail_->message.contenu.size() > grandMessage;
    travail_.reset();
    // The buffers kept for the next sentence stay; a large message's text and pieces go back.
    if (grand) malloc_trim(0);
}

}  // namespace voxcat
