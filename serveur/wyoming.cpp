// SPDX-License-Identifier: GPL-3.0-or-later
// Wyoming events on a byte stream, and the text-to-speech service Home Assistant asks them of.
#include "wyoming.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "diretexte.h"
#include "epeler.h"
#include "moteur.h"
#include "rendu.h"

namespace voxcat {

namespace {

constexpr int taux = 44100;
constexpr std::size_t echantillonsParMorceau = 4096;  // samples in each audio-chunk
constexpr int connexionsMax = 2048;
constexpr int attenteLectureMs = 60000;  // a connection silent that long is closed
constexpr int attenteEcritureMs = 10000;  // a reader that takes nothing that long is gone

nlohmann::json infoVoxcat(const Moteur& moteur) {
    nlohmann::json voix = nlohmann::json::array();
    for (const auto& v : moteur.voix()) {
        nlohmann::json attribution = {{"name", v->attribution.empty() ? "voxcat" : v->attribution}, {"url", ""}};
        voix.push_back({{"name", v->nom},
                        {"description", "voxcat " + v->nom + (v->licence.empty() ? "" : " (" + v->licence + ")")},
                        {"attribution", attribution},
                        {"installed", true},
                        {"languages", {"fr"}},
                        {"version", VOXCAT_VERSION}});
    }
    nlohmann::json programme = {{"name", "voxcat"},
                                {"description", "voxcat, synthèse vocale française"},
                                {"attribution", {{"name", "voxcat"}, {"url", ""}}},
                                {"installed", true},
                                {"version", VOXCAT_VERSION},
                                {"voices", voix},
                                {"supports_synthesize_streaming", true}};
    return {{"tts", {programme}}, {"asr", nlohmann::json::array()}, {"handle", nlohmann::json::array()},
            {"intent", nlohmann::json::array()}, {"wake", nlohmann::json::array()}};
}

// The voice a synthesize event names, the server's default when it names none.
const VoixServie* voixDemandee(const Moteur& moteur, const nlohmann::json& donnees, std::string& erreur) {
    const auto v = donnees.find("voice");
    if (v == donnees.end() || !v->is_object()) return moteur.parDefaut();
    const auto nom = v->find("name");
    if (nom == v->end() || nom->is_null()) return moteur.parDefaut();
    if (!nom->is_string()) {
        erreur = "voice.name n'est pas un texte";
        return nullptr;
    }
    const VoixServie* s = moteur.trouver(nom->get<std::string>());
    if (!s) erreur = "voix inconnue : " + nom->get<std::string>() + " (voix : " + moteur.noms() + ")";
    return s;
}

class Conversation {
public:
    Conversation(Moteur& m, const std::function<bool(const char*, std::size_t)>& ecrire) : moteur_(m), ecrire_(ecrire) {}

    bool envoyer(const std::string& type, const nlohmann::json& d = nlohmann::json::object(), const std::string& c = {}) {
        const std::string s = ecrireEvenement(type, d, c);
        return ecrire_(s.data(), s.size());
    }
    bool faute(const std::string& texte, const char* code) { return envoyer("error", {{"text", texte}, {"code", code}}); }

    // Says texte, its audio opened when not yet; false when the reader is gone.
    // dit: a word of it went out; erreur: why it could not be said.
    bool dire(const VoixServie& voix, std::string texte, std::string& erreur) {
        std::shared_ptr<Tache> t = moteur_.lancer(voix, std::move(texte), Reglages{}, erreur, genre_);
        if (!t) return true;
        std::vector<std::int16_t> son;
        const nlohmann::json format = {{"rate", taux}, {"width", 2}, {"channels", 1}};
        while (t->suivant(son, erreur)) {
            if (!audio_ && !envoyer("audio-start", format)) return t->abandonner(), false;
            audio_ = true;
            for (std::size_t k = 0; k < son.size(); k += echantillonsParMorceau) {
                const std::size_t n = std::min(echantillonsParMorceau, son.size() - k);
                if (!envoyer("audio-chunk", format,
                             std::string(reinterpret_cast<const char*>(son.data() + k), n * sizeof(std::int16_t))))
                    return t->abandonner(), false;
            }
        }
        return true;
    }

    bool fermerAudio() {
        const bool ok = !audio_ || envoyer("audio-stop");
        audio_ = false;
        return ok;
    }

    bool traiter(const Evenement& e) {
        const nlohmann::json& d = e.donnees;
        if (e.type == "describe") return envoyer("info", infoVoxcat(moteur_));
        if (e.type == "ping") return envoyer("pong", d.contains("text") ? nlohmann::json{{"text", d["text"]}} : nlohmann::json::object());
        if (e.type == "synthesize") {
            if (flux_) return true;  // the streaming form sends it too, for older servers
            std::string erreur;
            const VoixServie* v = voixDemandee(moteur_, d, erreur);
            if (!v) return faute(erreur, "voix-inconnue");
            genre_ = genreDe(d);
            const auto texte = d.find("text");
            if (texte == d.end() || !texte->is_string()) return faute("synthesize sans text", "texte-absent");
            if (!dire(*v, texte->get<std::string>(), erreur)) return false;
            if (!fermerAudio()) return false;
            return erreur.empty() || faute(erreur, "rendu");
        }
        if (e.type == "synthesize-start") {
            std::string erreur;
            voixFlux_ = voixDemandee(moteur_, d, erreur);
            if (!voixFlux_) return faute(erreur, "voix-inconnue");
            genre_ = genreDe(d);
            flux_ = true;
            texteFlux_.clear();
            pauseDue_ = 0;
            return true;
        }
        if (e.type == "synthesize-chunk") {
            if (!flux_) return faute("synthesize-chunk hors d'un synthesize-start", "hors-flux");
            const auto texte = d.find("text");
            if (texte == d.end() || !texte->is_string()) return faute("synthesize-chunk sans text", "texte-absent");
            texteFlux_ += texte->get<std::string>();
            if (texteFlux_.size() > moteur_.limites().texteMax) {
                flux_ = false;
                texteFlux_.clear();
                return fermerAudio() && faute(texteTropLong, "texte-trop-long");
            }
            return direPhrasesFinies(false);
        }
        if (e.type == "synthesize-stop") {
            if (!flux_) return faute("synthesize-stop hors d'un synthesize-start", "hors-flux");
            if (!direPhrasesFinies(true) || !fermerAudio()) return false;
            flux_ = false;
            return envoyer("synthesize-stopped");
        }
        return true;  // events of other services: not ours
    }

private:
    // The sentences of the streamed text that are complete (a blank after
    // their end), each said as soon as it is; with tout, the rest too.
    bool direPhrasesFinies(bool tout) {
        std::size_t coupe = 0;
        for (const FinDePhrase& f : finsDesPhrases(texteFlux_))
            if (tout || (f.fin < texteFlux_.size() && std::isspace(static_cast<unsigned char>(texteFlux_[f.fin]))))
                coupe = f.fin;
        if (tout) coupe = texteFlux_.size();
        if (!coupe) return true;
        std::string phrase = texteFlux_.substr(0, coupe);
        texteFlux_.erase(0, coupe);
        // The pause the sentence before asks for, as in the text said whole:
        // the rest level, as between the pieces of a document.
        if (audio_ && pauseDue_ > 0) {
            const std::vector<std::int16_t> silence(static_cast<std::size_t>(pauseDue_) * taux / 1000,
                                                    sonEntendu(niveauDepart));
            if (!envoyer("audio-chunk", {{"rate", taux}, {"width", 2}, {"channels", 1}},
                         std::string(reinterpret_cast<const char*>(silence.data()), silence.size() * 2)))
                return false;
        }
        const std::vector<FinDePhrase> fins = finsDesPhrases(phrase);
        pauseDue_ = fins.empty() ? 0 : fins.back().genre == ',' ? pauseVirgule : pausePoint;
        std::string erreur;
        if (!dire(*voixFlux_, std::move(phrase), erreur)) return false;
        // A stretch with nothing to say (punctuation alone) is no fault in a stream.
        return erreur.empty() || erreur == rienADire || faute(erreur, "rendu");
    }

    // text_format: "ssml" or "text"; anything else as dire takes it (SSML by its <speak>).
    static GenreTexte genreDe(const nlohmann::json& d) {
        const auto f = d.find("text_format");
        if (f == d.end() || !f->is_string()) return GenreTexte::automatique;
        if (*f == "ssml") return GenreTexte::ssml;
        if (*f == "text") return GenreTexte::texte;
        return GenreTexte::automatique;
    }

    Moteur& moteur_;
    const std::function<bool(const char*, std::size_t)>& ecrire_;
    GenreTexte genre_ = GenreTexte::automatique;
    bool audio_ = false;
    bool flux_ = false;
    const VoixServie* voixFlux_ = nullptr;
    std::string texteFlux_;
    int pauseDue_ = 0;  // ms after the last sentence streamed
};

// Reads from a descriptor, waiting at most attente ms.
long lireFd(int fd, char* p, std::size_t n, int attente) {
    for (;;) {
        pollfd pf{fd, POLLIN, 0};
        const int r = poll(&pf, 1, attente);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        const ssize_t k = read(fd, p, n);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return k;
    }
}

bool ecrireFd(int fd, const char* p, std::size_t n, bool socket) {
    while (n) {
        pollfd pf{fd, POLLOUT, 0};
        const int r = poll(&pf, 1, attenteEcritureMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t k = socket ? send(fd, p, n, MSG_NOSIGNAL) : write(fd, p, n);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

std::atomic<int> connexions{0};

}  // namespace

void servirWyoming(Moteur& moteur, const LecteurWyoming::Lire& lire,
                   const std::function<bool(const char*, std::size_t)>& ecrire) {
    LecteurWyoming lecteur(lire);
    Conversation c(moteur, ecrire);
    for (;;) {
        Evenement e;
        std::string erreur;
        switch (lecteur.lire(e, erreur)) {
            case LecteurWyoming::Resultat::fin: return;
            case LecteurWyoming::Resultat::faute: c.faute(erreur, "evenement-illisible"); return;
            case LecteurWyoming::Resultat::evenement:
                if (!c.traiter(e)) return;
                break;
        }
    }
}

bool ecouterWyoming(Moteur& moteur, const std::string& uri, const std::atomic<bool>& arret, std::string& erreur,
                    const std::function<void(int)>& pret) {
    if (uri == "stdio://") {
        if (pret) pret(0);
        servirWyoming(
            moteur, [](char* p, std::size_t n) { return lireFd(STDIN_FILENO, p, n, -1); },
            [](const char* p, std::size_t n) { return ecrireFd(STDOUT_FILENO, p, n, false); });
        return true;
    }
    int ecoute = -1;
    int port = 0;
    if (uri.rfind("tcp://", 0) == 0) {
        const std::string adresse = uri.substr(6);
        const std::size_t deux = adresse.rfind(':');
        if (deux == std::string::npos) {
            erreur = uri + " : il manque le port (tcp://HÔTE:PORT)";
            return false;
        }
        std::string hote = adresse.substr(0, deux);
        if (hote.size() > 1 && hote.front() == '[' && hote.back() == ']') hote = hote.substr(1, hote.size() - 2);
        addrinfo indices{}, *res = nullptr;
        indices.ai_family = AF_UNSPEC;
        indices.ai_socktype = SOCK_STREAM;
        indices.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        if (const int g = getaddrinfo(hote.empty() ? nullptr : hote.c_str(), adresse.substr(deux + 1).c_str(), &indices, &res)) {
            erreur = uri + " : " + gai_strerror(g);
            return false;
        }
        for (addrinfo* a = res; a && ecoute < 0; a = a->ai_next) {
            ecoute = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (ecoute < 0) continue;
            const int un = 1;
            setsockopt(ecoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
            if (bind(ecoute, a->ai_addr, a->ai_addrlen) != 0 || listen(ecoute, 1024) != 0) {
                erreur = uri + " : " + std::strerror(errno);
                close(ecoute);
                ecoute = -1;
            }
        }
        freeaddrinfo(res);
        if (ecoute < 0) return false;
        sockaddr_storage ou{};
        socklen_t l = sizeof ou;
        getsockname(ecoute, reinterpret_cast<sockaddr*>(&ou), &l);
        port = ntohs(ou.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ou)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&ou)->sin_port);
    } else if (uri.rfind("unix://", 0) == 0) {
        const std::string chemin = uri.substr(7);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (chemin.empty() || chemin.size() >= sizeof a.sun_path) {
            erreur = uri + " : chemin vide ou trop long";
            return false;
        }
        std::memcpy(a.sun_path, chemin.c_str(), chemin.size() + 1);
        // A socket left by a server that ended is replaced; any other file stays.
        struct stat st;
        if (lstat(chemin.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(chemin.c_str());
        ecoute = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (ecoute < 0 || bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ecoute, 1024) != 0) {
            erreur = uri + " : " + std::strerror(errno);
            if (ecoute >= 0) close(ecoute);
            return false;
        }
    } else {
        erreur = uri + " : adresse Wyoming inconnue (tcp://HÔTE:PORT, unix://CHEMIN ou stdio://)";
        return false;
    }
    if (pret) pret(port);
    while (!arret) {
        pollfd pf{ecoute, POLLIN, 0};
        if (poll(&pf, 1, 200) <= 0) continue;
        const int c = accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        if (connexions >= connexionsMax) {
            close(c);
            continue;
        }
        ++connexions;
        std::thread([&moteur, c] {
            servirWyoming(
                moteur, [c](char* p, std::size_t n) { return lireFd(c, p, n, attenteLectureMs); },
                [c](const char* p, std::size_t n) { return ecrireFd(c, p, n, true); });
            close(c);
            --connexions;
        }).detach();
    }
    close(ecoute);
    return true;
}

}  // namespace voxcat
