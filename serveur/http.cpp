// SPDX-License-Identifier: GPL-3.0-or-later
// OpenAI-compatible speech over HTTP, through cpp-httplib: each answer streamed as its sentences are rendered.
#include "http.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "encodage.h"
#include "moteur.h"

namespace voxcat {

namespace {

using nlohmann::json;

constexpr int taux = 44100;

// One thread per connection, so that idle or slow clients never hold back the
// others; past the limit, connections wait their turn.
class FilsParConnexion : public httplib::TaskQueue {
public:
    explicit FilsParConnexion(int max) : max_(max) {}
    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> l(verrou_);
        if (actifs_ >= max_) {
            attente_.push_back(std::move(fn));
            return;
        }
        ++actifs_;
        std::thread([this, f = std::move(fn)]() mutable { tourner(std::move(f)); }).detach();
    }
    void shutdown() override {
        std::unique_lock<std::mutex> l(verrou_);
        fini_.wait(l, [&] { return actifs_ == 0; });
    }

private:
    void tourner(std::function<void()> f) {
        for (;;) {
            f();
            std::lock_guard<std::mutex> l(verrou_);
            if (attente_.empty()) {
                --actifs_;
                fini_.notify_all();
                return;
            }
            f = std::move(attente_.front());
            attente_.pop_front();
        }
    }
    const int max_;
    std::mutex verrou_;
    std::condition_variable fini_;
    std::deque<std::function<void()>> attente_;
    int actifs_ = 0;
};

void repondreFaute(httplib::Response& res, int statut, const std::string& message, const char* code,
                   const json& plus = json::object()) {
    json e = {{"message", message}, {"type", statut >= 500 ? "server_error" : "invalid_request_error"}, {"code", code}};
    e.update(plus);
    res.status = statut;
    res.set_content(json{{"error", e}}.dump(), "application/json");
}

// Equal keys, in a time that does not say how much of them matched.
bool memeCle(const std::string& a, const std::string& b) {
    unsigned char d = a.size() != b.size();
    for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i % (b.size() ? b.size() : 1)]);
    return d == 0;
}

// What an answer is being made of, shared by the handler and cpp-httplib's provider.
struct Reponse {
    std::shared_ptr<Tache> tache;
    EncodeurFlux encodeur;
    std::vector<std::int16_t> premier;
    bool aPremier = true;
    bool fini = false;
};

// cpp-httplib listens with a backlog of 5: a burst of clients would wait a
// second each for their SYN to be sent again. Its socket, to listen deeper.
class ServeurHttplib : public httplib::Server {
public:
    int prise() const { return svr_sock_; }
};

}  // namespace

struct ServeurHttp::Etat {
    Moteur& moteur;
    ReglagesHttp reglages;
    ServeurHttplib serveur;
    Etat(Moteur& m, const ReglagesHttp& r) : moteur(m), reglages(r) {}

    void parler(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& lecteur);
};

ServeurHttp::ServeurHttp(Moteur& moteur, const ReglagesHttp& r) : etat_(std::make_unique<Etat>(moteur, r)) {
    Etat& e = *etat_;
    httplib::Server& s = e.serveur;
    s.new_task_queue = [] { return new FilsParConnexion(4096); };
    s.set_read_timeout(5);
    s.set_write_timeout(10);
    s.set_keep_alive_timeout(5);
    s.set_keep_alive_max_count(1000);
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(e.reglages.corpsMax);
    s.set_pre_routing_handler([&e](const httplib::Request& req, httplib::Response& res) {
        if (!e.reglages.cle.empty() && req.path != "/health") {
            const std::string donnee = req.get_header_value("Authorization");
            if (!memeCle(donnee, "Bearer " + e.reglages.cle)) {
                res.set_header("WWW-Authenticate", "Bearer");
                res.set_header("Connection", "close");
                repondreFaute(res, 401, "clé absente ou fausse", "invalid_api_key");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // A body announced too long is refused before it is read.
        if (req.has_header("Content-Length")) {
            const std::string l = req.get_header_value("Content-Length");
            char* fin = nullptr;
            const unsigned long long n = std::strtoull(l.c_str(), &fin, 10);
            if (l.empty() || *fin || n > e.reglages.corpsMax) {
                res.set_header("Connection", "close");
                repondreFaute(res, 413, "corps de plus de " + std::to_string(e.reglages.corpsMax) + " octets",
                              "payload_too_large");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.Post("/v1/audio/speech", [&e](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& lecteur) { e.parler(req, res, lecteur); });
    s.Get("/v1/voices", [&e](const httplib::Request&, httplib::Response& res) {
        json voix = json::array();
        for (const auto& v : e.moteur.voix())
            voix.push_back({{"name", v->nom},
                            {"language", "fr"},
                            {"licence", v->licence.empty() ? json(nullptr) : json(v->licence)},
                            {"attribution", v->attribution},
                            {"lieu", v->lieu == LieuVoix::personnelle ? "personnelle" : "installée"},
                            {"default", v.get() == e.moteur.parDefaut()}});
        res.set_content(json{{"voices", voix}}.dump(), "application/json");
    });
    s.Get("/health", [&e](const httplib::Request&, httplib::Response& res) {
        res.set_content(json{{"status", "ok"}, {"voices", e.moteur.voix().size()}, {"threads", e.moteur.fils()}}.dump(),
                        "application/json");
    });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        repondreFaute(res, res.status, res.status == 404 ? "chemin inconnu" : "demande refusée",
                      res.status == 404 ? "not_found" : "bad_request");
    });
}

ServeurHttp::~ServeurHttp() = default;

void ServeurHttp::Etat::parler(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& lecteur) {
    // The content type's own name, without its parameters (charset).
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "application/json") {
        res.set_header("Connection", "close");
        return repondreFaute(res, 415, "le corps doit être en application/json", "unsupported_media_type");
    }
    // The body whole within its time and size, whatever its pace or its chunks.
    std::string corps;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(reglages.corpsSecondes);
    bool tropLong = false, tropLent = false;
    const bool lu = lecteur([&](const char* p, std::size_t n) {
        if (corps.size() + n > reglages.corpsMax) return !(tropLong = true);
        if (std::chrono::steady_clock::now() > limite) return !(tropLent = true);
        corps.append(p, n);
        return true;
    });
    if (!lu || tropLong || tropLent) {
        res.set_header("Connection", "close");
        if (tropLong) return repondreFaute(res, 413, "corps trop long", "payload_too_large");
        return repondreFaute(res, 408, "corps reçu trop lentement ou incomplet", "request_timeout");
    }
    const json d = json::parse(corps, nullptr, false);
    if (d.is_discarded() || !d.is_object()) return repondreFaute(res, 400, "corps qui n'est pas un objet JSON", "invalid_json");
    const auto texte = d.find("input");
    if (texte == d.end() || !texte->is_string()) return repondreFaute(res, 400, "input manque, ou n'est pas un texte", "invalid_input");
    const VoixServie* voix = moteur.parDefaut();
    if (const auto v = d.find("voice"); v != d.end() && !v->is_null()) {
        // A name, or {"id": name} as newer clients send it.
        std::string nom;
        if (v->is_string()) nom = v->get<std::string>();
        else if (v->is_object() && v->contains("id") && (*v)["id"].is_string()) nom = (*v)["id"].get<std::string>();
        voix = moteur.trouver(nom);
        if (!voix) {
            json noms = json::array();
            for (const auto& x : moteur.voix()) noms.push_back(x->nom);
            return repondreFaute(res, 400, "voix inconnue : " + nom + " (voix : " + moteur.noms() + ")", "invalid_voice",
                                 {{"voices", noms}});
        }
    }
    std::string format = "mp3";  // OpenAI's own default
    if (const auto f = d.find("response_format"); f != d.end() && !f->is_null()) {
        if (!f->is_string()) return repondreFaute(res, 400, "response_format n'est pas un texte", "invalid_format");
        format = f->get<std::string>();
    }
    if (format == "aac")
        return repondreFaute(res, 400, "aac : pas d'encodeur AAC ici (wav, flac, mp3, opus, ogg, pcm)", "unsupported_format");
    Reglages reglages;
    if (const auto s = d.find("speed"); s != d.end() && !s->is_null()) {
        if (!s->is_number() || !(s->get<double>() >= 0.25 && s->get<double>() <= 4))
            return repondreFaute(res, 400, "speed veut un nombre de 0.25 à 4", "invalid_speed");
        reglages.vitesse = s->get<double>();  // under 0.5, the slowest the stage speaks
    }
    auto r = std::make_shared<Reponse>();
    std::string erreur;
    if (!r->encodeur.ouvrir(format, erreur)) return repondreFaute(res, 400, erreur, "unsupported_format");
    r->tache = moteur.lancer(*voix, texte->get<std::string>(), reglages, erreur);
    if (!r->tache) {
        if (erreur == serveurOccupe) res.set_header("Retry-After", "1");
        return repondreFaute(res, erreur == serveurOccupe ? 503 : 413, erreur, erreur == serveurOccupe ? "busy" : "input_too_long");
    }
    // The first piece before the answer's head: a text that cannot be said is a clear error, not an empty sound.
    if (!r->tache->suivant(r->premier, erreur)) {
        if (erreur == rienADire) return repondreFaute(res, 400, erreur, "nothing_to_say");
        if (erreur.rfind(ssmlMalForme, 0) == 0) return repondreFaute(res, 400, erreur, "invalid_ssml");
        return repondreFaute(res, 500, erreur, "render_failed");
    }
    res.set_header("X-Sample-Rate", std::to_string(taux));
    std::string mime = typeMime(format);
    if (format == "pcm") mime += ";rate=" + std::to_string(taux) + ";channels=1;format=s16le";
    res.set_chunked_content_provider(
        mime,
        [r](std::size_t, httplib::DataSink& puits) {
            std::string octets, erreur;
            std::vector<std::int16_t> son;
            bool encore;
            if (r->aPremier) {
                son = std::move(r->premier);
                r->aPremier = false;
                encore = true;
            } else {
                encore = r->tache->suivant(son, erreur);
                if (!encore && !erreur.empty()) return false;  // cut short: the client sees no last chunk
            }
            if (encore ? !r->encodeur.ecrire(son.data(), son.size(), octets, erreur) : !r->encodeur.finir(octets, erreur))
                return false;
            if (!octets.empty() && !puits.write(octets.data(), octets.size())) return false;
            if (!encore) {
                r->fini = true;
                puits.done();
            }
            return true;
        },
        [r](bool) {
            if (!r->fini) r->tache->abandonner();  // the client went away, or the rendering failed
        });
}

int ServeurHttp::lier(const std::string& adresse, std::string& erreur) {
    const std::size_t deux = adresse.rfind(':');
    if (deux == std::string::npos) {
        erreur = adresse + " : il manque le port (ADRESSE:PORT)";
        return -1;
    }
    std::string hote = adresse.substr(0, deux);
    if (hote.size() > 1 && hote.front() == '[' && hote.back() == ']') hote = hote.substr(1, hote.size() - 2);
    char* fin = nullptr;
    const long port = std::strtol(adresse.c_str() + deux + 1, &fin, 10);
    if (*fin || port < 0 || port > 65535 || deux + 1 == adresse.size()) {
        erreur = adresse + " : port invalide";
        return -1;
    }
    const int lie = port == 0 ? etat_->serveur.bind_to_any_port(hote)
                              : (etat_->serveur.bind_to_port(hote, static_cast<int>(port)) ? static_cast<int>(port) : -1);
    if (lie < 0) erreur = adresse + " : impossible d'écouter là (adresse prise ou inconnue)";
    else ::listen(etat_->serveur.prise(), 4096);
    return lie;
}

bool ServeurHttp::servir() { return etat_->serveur.listen_after_bind(); }

void ServeurHttp::arreter() { etat_->serveur.stop(); }

}  // namespace voxcat
