// SPDX-License-Identifier: GPL-3.0-or-later
// The protocol loop: commands, their data blocks and the replies; the speaking is the Orateur's.
#include "protocole.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "journal.h"

namespace voxcat {

namespace {

// Lines of the server's pipe, without their line feed.
class Lignes {
public:
    explicit Lignes(int fd) : fd_(fd) {}

    // False at the end of input (or a read error), with what was left unread
    // dropped. A line past messageMaximal is read to its end but not kept:
    // it comes back empty, with trop set.
    bool lire(std::string& ligne, bool& trop) {
        trop = false;
        for (;;) {
            const std::size_t nl = tampon_.find('\n', std::max(debut_, vu_));
            if (nl != std::string::npos) {
                if (trop) {
                    ligne.clear();
                } else {
                    ligne.assign(tampon_, debut_, nl - debut_);
                }
                debut_ = vu_ = nl + 1;
                if (trop) rendreLaMemoire();
                return true;
            }
            if (tampon_.size() - debut_ > messageMaximal) {
                trop = true;
                tampon_.clear();
                debut_ = vu_ = 0;
            }
            // A long line is searched once, not again from its start at every read.
            vu_ = tampon_.size();
            if (debut_ > 0) {
                tampon_.erase(0, debut_);
                vu_ -= debut_;
                debut_ = 0;
            }
            char bloc[65536];
            ssize_t n;
            do {
                n = ::read(fd_, bloc, sizeof bloc);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                if (n < 0) journal(std::string("lecture du serveur impossible: ") + std::strerror(errno));
                return false;
            }
            tampon_.append(bloc, static_cast<std::size_t>(n));
        }
    }

    bool lire(std::string& ligne) {
        bool trop;
        return lire(ligne, trop);
    }

    // After a line too long: its buffer back to the system.
    void rendreLaMemoire() {
        tampon_.erase(0, debut_);
        debut_ = vu_ = 0;
        tampon_.shrink_to_fit();
        malloc_trim(0);
    }

private:
    int fd_;
    std::string tampon_;
    std::size_t debut_ = 0;  // where the next line begins
    std::size_t vu_ = 0;     // no line feed before this
};

// A data block up to its "." line; a line beginning with a dot had it doubled.
// False at the end of input. lignes counts its lines; trop tells that it
// outgrew messageMaximal and was not kept.
bool lireBloc(Lignes& entree, std::string& bloc, int& lignes, bool& trop) {
    bloc.clear();
    lignes = 0;
    trop = false;
    std::string ligne;
    bool ligneTrop = false;
    while (entree.lire(ligne, ligneTrop)) {
        trop = trop || ligneTrop;
        if (ligne == ".") {
            if (!bloc.empty()) bloc.pop_back();  // the line feed before the "."
            return true;
        }
        ++lignes;
        const std::size_t debut = !ligne.empty() && ligne[0] == '.' ? 1 : 0;
        if (trop || bloc.size() + ligne.size() + 1 - debut > messageMaximal) {
            trop = true;
            std::string().swap(bloc);
            continue;
        }
        bloc.append(ligne, debut, std::string::npos);
        bloc += '\n';
    }
    return false;
}

}  // namespace

int servir(int entree, Canal& canal, Orateur& orateur) {
    Lignes lignes(entree);
    std::string commande, bloc;
    int nbLignes = 0;
    bool trop = false;
    int statut = 0;
    bool ligneTrop = false;
    while (lignes.lire(commande, ligneTrop)) {
        const auto repondre = [&](const std::string& s) { canal.ligne(s); };
        if (ligneTrop) {
            journal("ligne de plus de " + std::to_string(messageMaximal >> 20) + " Mo refusée");
            repondre("300 ERR UNKNOWN COMMAND");
            continue;
        }

        if (commande == "SPEAK" || commande == "CHAR" || commande == "KEY" || commande == "SOUND_ICON") {
            repondre("202 OK RECEIVING MESSAGE");
            if (!lireBloc(lignes, bloc, nbLignes, trop)) break;
            Message m;
            m.genre = commande == "SPEAK"  ? Message::texte
                      : commande == "CHAR" ? Message::caractere
                      : commande == "KEY"  ? Message::touche
                                           : Message::icone;
            const bool grand = trop || bloc.size() > grandMessage;
            // A message the module does not say is still taken and said as
            // nothing, its begin and end with no sound, as espeak-ng's module
            // does: speech-dispatcher (0.11.4) never tells a client of a
            // message refused that it ended, and mixed with others it crashes.
            const auto direRien = [&](const std::string& pourquoi) {
                journal(pourquoi);
                orateur.arreter();
                repondre("200 OK SPEAKING");
                canal.ligne("701 BEGIN");
                canal.ligne("702 END");
            };
            if (trop) {
                direRien("message de plus de " + std::to_string(messageMaximal >> 20) + " Mo, rien dit");
            } else if (m.genre != Message::texte && nbLignes > 1) {
                direRien("message de plus d'une ligne, rien dit: " + bloc.substr(0, 60));
            } else if (m.contenu = std::move(bloc); m.contenu.empty() || !orateur.aQuoiDire(m)) {
                direRien("rien à dire: " + m.contenu.substr(0, 60));
            } else {
                repondre("200 OK SPEAKING");
                orateur.parler(std::move(m));
            }
            // A large message's buffers back to the system once it is read.
            if (grand) {
                std::string().swap(bloc);
                lignes.rendreLaMemoire();
                malloc_trim(0);
            }
        } else if (commande == "STOP") {
            orateur.arreter();
        } else if (commande == "PAUSE") {
            orateur.suspendre();
        } else if (commande == "SET" || commande == "AUDIO" || commande == "LOGLEVEL") {
            const std::string genre = commande == "SET" ? "" : commande + " ";
            repondre("207 OK RECEIVING " + genre + "SETTINGS");
            std::string ligne;
            const char* erreur = nullptr;
            bool fini = false;
            while (lignes.lire(ligne)) {
                if (ligne == ".") {
                    fini = true;
                    break;
                }
                const std::size_t egal = ligne.find('=');
                if (egal == std::string::npos || egal == 0 || egal + 1 == ligne.size()) {
                    journal("réglage illisible: " + ligne.substr(0, 80));
                    erreur = "302 ERROR BAD SYNTAX";
                    continue;
                }
                const std::string nom = ligne.substr(0, egal), valeur = ligne.substr(egal + 1);
                if (commande == "SET") {
                    orateur.regler(nom, valeur);
                } else if (commande == "AUDIO") {
                    // The audio goes back to the server; the module plays nothing itself.
                    if (nom != "audio_output_method" || valeur != "server") {
                        journal("sortie son refusée (seul le serveur joue le son): " + ligne.substr(0, 80));
                        if (!erreur) erreur = "303 ERROR INVALID PARAMETER OR VALUE";
                    }
                }
            }
            if (!fini) break;
            if (erreur)
                repondre(erreur);
            else if (commande == "SET")
                repondre("203 OK SETTINGS RECEIVED");
            else if (commande == "AUDIO")
                repondre("203 OK AUDIO INITIALIZED");
            else
                repondre("203 OK LOGLEVEL SET");
        } else if (commande == "LIST VOICES") {
            std::string liste;
            // Fields are separated by tabs and replies by line feeds: a field holding a control character is never sent.
            const auto propre = [](const std::string& champ) {
                return !champ.empty() && std::none_of(champ.begin(), champ.end(), [](char c) {
                    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                });
            };
            for (const VoixDecrite& v : orateur.voix())
                if (propre(v.nom) && propre(v.langue) && propre(v.variante))
                    liste += "200-" + v.nom + "\t" + v.langue + "\t" + v.variante + "\n";
            repondre(liste.empty() ? "304 CANT LIST VOICES" : liste + "200 OK VOICE LIST SENT");
        } else if (commande == "INIT") {
            std::string etat;
            if (!orateur.initialiser(etat)) {
                journal(etat);
                repondre("399-" + etat + "\n399 ERR CANT INIT MODULE");
                statut = 1;
                break;
            }
            repondre("299-" + etat + "\n299 OK LOADED SUCCESSFULLY");
        } else if (commande.compare(0, 5, "DEBUG") == 0) {
            // The log goes to standard error, which the server keeps; no file of our own.
            repondre(commande.find(" ON") != std::string::npos ? "200 OK DEBUGGING ON" : "200 OK DEBUGGING OFF");
        } else if (commande == "QUIT") {
            orateur.terminer();
            repondre("210 OK QUIT");
            return canal.ferme() ? 2 : 0;
        } else {
            journal("commande inconnue: " + commande.substr(0, 80));
            repondre("300 ERR UNKNOWN COMMAND");
        }
        if (canal.ferme()) {
            journal("le serveur a fermé le canal de sortie");
            statut = 2;
            break;
        }
    }
    if (statut == 0 && !canal.ferme()) journal("fin de l'entrée: le serveur est parti");
    orateur.terminer();
    return statut;
}

}  // namespace voxcat
