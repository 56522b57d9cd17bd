// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat-serveur on ephemeral loopback ports: its HTTP and Wyoming answers against dire's samples, and bad input.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "outils_test.h"
#include "rendu.h"
#include "wyoming.h"

namespace {

using nlohmann::json;
using essai::Dossier;
using essai::EnFond;

const std::string phrase = "Bonjour à tous, il fait beau.";

// The server, started in a fresh directory on ports the system picks.
struct Serveur {
    Dossier dossier;
    std::unique_ptr<EnFond> processus;
    int http = -1, wyoming = -1;
    explicit Serveur(std::vector<std::string> plus = {}) {
        std::vector<std::string> args = {"--http", "127.0.0.1:0", "--wyoming", "tcp://127.0.0.1:0", "--fils", "4",
                                         "--ports", (dossier / "ports").string()};
        args.insert(args.end(), plus.begin(), plus.end());
        processus = std::make_unique<EnFond>(SERVEUR_BIN, args, dossier.chemin());
        if (!processus->attendreLigne("voxcat-serveur: ", 60)) return;
        std::ifstream f(dossier / "ports");
        std::string nom;
        int port;
        while (f >> nom >> port) (nom == "http" ? http : wyoming) = port;
    }
};

int connecter(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool envoyer(int fd, const std::string& s) {
    std::size_t fait = 0;
    while (fait < s.size()) {
        const ssize_t k = send(fd, s.data() + fait, s.size() - fait, MSG_NOSIGNAL);
        if (k <= 0) return false;
        fait += static_cast<std::size_t>(k);
    }
    return true;
}

// What the peer sends until it closes, or until secondes pass without a byte,
// or (jusqua) once that much is in.
std::string lireTout(int fd, double secondes, const char* jusqua = nullptr) {
    std::string s;
    char b[65536];
    while (!jusqua || s.find(jusqua) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(secondes * 1000)) <= 0) break;
        const ssize_t k = recv(fd, b, sizeof b, 0);
        if (k <= 0) break;
        s.append(b, static_cast<std::size_t>(k));
    }
    return s;
}

// dire's own bytes for the text, written into a pipe as the server writes them.
std::string direOctets(const std::string& voix, const std::string& format, const std::string& texte,
                       double vitesse = 1) {
    Dossier d;
    const essai::Resultat r =
        essai::lancer("/bin/sh",
                      {"-c", "\"$0\" -v \"$1\" --format \"$2\" --vitesse \"$3\" -o - \"$4\" | cat", DIRE_BIN, voix,
                       format == "pcm" ? "wav" : format, std::to_string(vitesse), texte},
                      d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    return format == "pcm" ? r.sortie.substr(std::min<std::size_t>(44, r.sortie.size())) : r.sortie;
}

// Decoded samples, as libsndfile reads them.
std::vector<std::int16_t> decoder(const std::string& octets) {
    Dossier d;
    d.ecrire("son", octets);
    return essai::lireSon(d / "son").echantillons;
}

std::string corpsParole(const std::string& texte, const std::string& voix, const std::string& format, double vitesse = 1) {
    return json{{"model", "voxcat"}, {"input", texte}, {"voice", voix}, {"response_format", format}, {"speed", vitesse}}.dump();
}

// A Wyoming client over a socket, written from the protocol's description.
class ClientWyoming {
public:
    explicit ClientWyoming(int port) : fd_(connecter(port)), lecteur_([this](char* p, std::size_t n) -> long {
        pollfd pf{fd_, POLLIN, 0};
        if (poll(&pf, 1, 20000) <= 0) return -1;
        return recv(fd_, p, n, 0);
    }) {}
    ~ClientWyoming() { close(fd_); }
    bool envoyer(const std::string& type, const json& d = json::object()) {
        return ::envoyer(fd_, voxcat::ecrireEvenement(type, d));
    }
    bool brut(const std::string& s) { return ::envoyer(fd_, s); }
    // The next event; an empty type at the end of the stream.
    voxcat::Evenement recevoir() {
        voxcat::Evenement e;
        std::string erreur;
        if (lecteur_.lire(e, erreur) != voxcat::LecteurWyoming::Resultat::evenement) e.type.clear();
        return e;
    }
    // The audio of a synthesis up to the event that ends it.
    std::string audio(const std::string& jusqua, std::vector<std::string>* types = nullptr) {
        std::string pcm;
        for (;;) {
            const voxcat::Evenement e = recevoir();
            if (types) types->push_back(e.type);
            if (e.type == "audio-chunk") {
                EXPECT_EQ(e.donnees.value("rate", 0), 44100);
                EXPECT_EQ(e.donnees.value("width", 0), 2);
                pcm += e.charge;
            }
            if (e.type.empty() || e.type == jusqua || e.type == "error") return pcm;
        }
    }
    int fd() const { return fd_; }

private:
    int fd_;
    voxcat::LecteurWyoming lecteur_;
};

class ServeurTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The installed voices and no one's own, for the server and dire alike.
        maison_ = new Dossier;
        setenv("XDG_DATA_HOME", maison_->chemin().c_str(), 1);
        setenv("XDG_CONFIG_HOME", maison_->chemin().c_str(), 1);
        serveur_ = new Serveur({"--delai-corps", "1"});
        ASSERT_GT(serveur_->http, 0) << serveur_->processus->texte();
        ASSERT_GT(serveur_->wyoming, 0);
    }
    static void TearDownTestSuite() {
        delete serveur_;
        serveur_ = nullptr;
        delete maison_;
        maison_ = nullptr;
    }
    void TearDown() override {
        // Whatever a test sent, the server is still there for everyone.
        httplib::Client c("127.0.0.1", serveur_->http);
        const auto r = c.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
    }
    static httplib::Result parler(const std::string& corps, const char* type = "application/json") {
        httplib::Client c("127.0.0.1", serveur_->http);
        c.set_read_timeout(30);
        return c.Post("/v1/audio/speech", corps, type);
    }
    static Serveur* serveur_;
    static Dossier* maison_;
};
Serveur* ServeurTest::serveur_ = nullptr;
Dossier* ServeurTest::maison_ = nullptr;

TEST_F(ServeurTest, ChaqueFormatDonneLesOctetsDeDire) {
    struct Cas {
        const char* voix;
        const char* format;
        double vitesse;
        bool octets;  // the very bytes; else the samples decoded (Ogg's stream numbers are random)
        const char* mime;
    };
    const Cas cas[] = {
        {"naturelle", "wav", 1, true, "audio/wav"},  {"naturelle", "flac", 1, true, "audio/flac"},
        {"espeak", "mp3", 1, true, "audio/mpeg"},    {"naturelle", "pcm", 1.5, true, "audio/pcm"},
        {"espeak", "wav", 0.5, true, "audio/wav"},   {"naturelle", "ogg", 1, false, "audio/ogg"},
        {"espeak", "opus", 2, false, "audio/ogg"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.voix) + " " + c.format);
        const auto r = parler(corpsParole(phrase, c.voix, c.format, c.vitesse));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(r->get_header_value("Content-Type").rfind(c.mime, 0), 0u) << r->get_header_value("Content-Type");
        EXPECT_EQ(r->get_header_value("Transfer-Encoding"), "chunked");
        EXPECT_EQ(r->get_header_value("X-Sample-Rate"), "44100");
        const std::string attendu = direOctets(c.voix, c.format, phrase, c.vitesse);
        ASSERT_FALSE(attendu.empty());
        if (c.octets) {
            EXPECT_TRUE(r->body == attendu) << r->body.size() << " octets, dire " << attendu.size();
        } else {
            const std::vector<std::int16_t> a = decoder(r->body), b = decoder(attendu);
            EXPECT_FALSE(a.empty());
            EXPECT_TRUE(a == b) << a.size() << " échantillons, dire " << b.size();
        }
    }
}

TEST_F(ServeurTest, DemandesRefuseesClairement) {
    struct Cas {
        std::string corps;
        const char* type;
        int statut;
        const char* code;
    };
    const Cas cas[] = {
        {"{\"input\": \"Bonjour", "application/json", 400, "invalid_json"},
        {"[1, 2]", "application/json", 400, "invalid_json"},
        {"{\"voice\": \"naturelle\"}", "application/json", 400, "invalid_input"},
        {corpsParole(phrase, "naturelle", "wav"), "text/plain", 415, "unsupported_media_type"},
        {corpsParole(phrase, "../naturelle", "wav"), "application/json", 400, "invalid_voice"},
        {corpsParole(phrase, "naturelle/..", "wav"), "application/json", 400, "invalid_voice"},
        {corpsParole(phrase, "/usr/share/voxcat/voix/naturelle", "wav"), "application/json", 400, "invalid_voice"},
        {corpsParole(phrase, "inconnue", "wav"), "application/json", 400, "invalid_voice"},
        {corpsParole(phrase, "naturelle", "aac"), "application/json", 400, "unsupported_format"},
        {corpsParole(phrase, "naturelle", "wma"), "application/json", 400, "unsupported_format"},
        {corpsParole(phrase, "naturelle", "wav", 0.1), "application/json", 400, "invalid_speed"},
        {corpsParole(phrase, "naturelle", "wav", 5), "application/json", 400, "invalid_speed"},
        {corpsParole("?! ...", "naturelle", "wav"), "application/json", 400, "nothing_to_say"},
        {corpsParole("<speak>Bonjour <break time=\"1s\"/</speak>", "naturelle", "wav"), "application/json", 400, "invalid_ssml"},
        {corpsParole(std::string(200000, 'a'), "naturelle", "wav"), "application/json", 413, "input_too_long"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.corps.substr(0, 80) + " " + c.type);
        const auto r = parler(c.corps, c.type);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.statut) << r->body;
        const json e = json::parse(r->body, nullptr, false);
        ASSERT_TRUE(e.is_object()) << r->body;
        EXPECT_EQ(e["error"].value("code", ""), c.code);
        EXPECT_FALSE(e["error"].value("message", "").empty());
        if (std::string(c.code) == "invalid_voice") {
            EXPECT_EQ(e["error"]["voices"], json({"espeak", "naturelle"}));
        }
    }
    httplib::Client client("127.0.0.1", serveur_->http);
    const auto inconnu = client.Get("/v1/rien");
    ASSERT_TRUE(inconnu);
    EXPECT_EQ(inconnu->status, 404);
    const auto voix = client.Get("/v1/voices");
    ASSERT_TRUE(voix);
    const json v = json::parse(voix->body);
    ASSERT_EQ(v["voices"].size(), 2u);
    EXPECT_EQ(v["voices"][1]["name"], "naturelle");
    EXPECT_EQ(v["voices"][1]["licence"], "CC-BY-SA-3.0");
    EXPECT_EQ(v["voices"][1]["language"], "fr");
}

// A body announced too long is refused at its head, another that never ends in time is cut, and meanwhile others are served.
TEST_F(ServeurTest, CorpsTropLongOuTropLent) {
    const int gros = connecter(serveur_->http);
    ASSERT_TRUE(envoyer(gros, "POST /v1/audio/speech HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Content-Length: 50000000\r\n\r\n{\"input\": \""));
    const std::string r413 = lireTout(gros, 5, "\r\n\r\n");
    EXPECT_EQ(r413.rfind("HTTP/1.1 413", 0), 0u) << r413;
    close(gros);

    const int lent = connecter(serveur_->http);
    ASSERT_TRUE(envoyer(lent, "POST /v1/audio/speech HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Content-Length: 60\r\n\r\n{"));
    std::atomic<bool> fini{false};
    std::thread goutte([&] {
        for (int k = 0; k < 40 && !fini; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (!envoyer(lent, " ")) break;
        }
    });
    const auto r = parler(corpsParole("Il fait beau.", "espeak", "wav"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    const auto debut = std::chrono::steady_clock::now();
    const std::string r408 = lireTout(lent, 5, "\r\n\r\n");
    fini = true;
    goutte.join();
    EXPECT_EQ(r408.rfind("HTTP/1.1 408", 0), 0u) << r408;
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(4));
    close(lent);
}

// Idle connections and a client that stops reading take no one's turn.
TEST_F(ServeurTest, ClientsInactifsOuQuiNeLisentPlus) {
    std::vector<int> inactifs;
    for (int k = 0; k < 300; ++k) {
        const int fd = connecter(serveur_->http);
        ASSERT_GE(fd, 0);
        inactifs.push_back(fd);
    }
    const int muet = connecter(serveur_->http);
    const int petit = 4096;
    setsockopt(muet, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
    std::string long_;
    for (int k = 0; k < 40; ++k) long_ += "Le vent se lève sur la plaine, il faut tenter de vivre. ";
    const std::string corps = corpsParole(long_, "naturelle", "wav");
    ASSERT_TRUE(envoyer(muet, "POST /v1/audio/speech HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps));
    for (const char* voix : {"espeak", "naturelle"}) {
        const auto r = parler(corpsParole(phrase, voix, "pcm"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, direOctets(voix, "pcm", phrase));
    }
    close(muet);
    for (int fd : inactifs) close(fd);
}

TEST_F(ServeurTest, CleExigeeQuandDonnee) {
    setenv("VOXCAT_SERVEUR_CLE", "s3cret", 1);
    Serveur s;
    unsetenv("VOXCAT_SERVEUR_CLE");
    ASSERT_GT(s.http, 0);
    EXPECT_EQ(s.processus->texte().find("s3cret"), std::string::npos);  // never in its log
    httplib::Client c("127.0.0.1", s.http);
    const auto sans = c.Post("/v1/audio/speech", corpsParole("Il fait beau.", "espeak", "wav"), "application/json");
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->status, 401);
    httplib::Headers fausse = {{"Authorization", "Bearer s3creT"}};
    EXPECT_EQ(c.Get("/v1/voices", fausse)->status, 401);
    httplib::Headers bonne = {{"Authorization", "Bearer s3cret"}};
    const auto avec = c.Post("/v1/audio/speech", bonne, corpsParole("Il fait beau.", "espeak", "wav"), "application/json");
    ASSERT_TRUE(avec);
    EXPECT_EQ(avec->status, 200);
    EXPECT_EQ(c.Get("/health")->status, 200);
}

TEST_F(ServeurTest, WyomingDecritEtDit) {
    ClientWyoming w(serveur_->wyoming);
    ASSERT_TRUE(w.envoyer("describe"));
    const voxcat::Evenement info = w.recevoir();
    ASSERT_EQ(info.type, "info");
    const json& tts = info.donnees["tts"];
    ASSERT_EQ(tts.size(), 1u);
    EXPECT_TRUE(tts[0]["installed"].get<bool>());
    EXPECT_TRUE(tts[0]["supports_synthesize_streaming"].get<bool>());
    std::vector<std::string> noms;
    for (const json& v : tts[0]["voices"]) {
        noms.push_back(v["name"]);
        EXPECT_EQ(v["languages"], json({"fr"}));
        EXPECT_TRUE(v["installed"].get<bool>());
        EXPECT_TRUE(v["attribution"].contains("name"));
    }
    EXPECT_EQ(noms, (std::vector<std::string>{"espeak", "naturelle"}));

    for (const char* voix : {"naturelle", "espeak"}) {
        ASSERT_TRUE(w.envoyer("synthesize", {{"text", phrase}, {"voice", {{"name", voix}}}}));
        std::vector<std::string> types;
        const std::string pcm = w.audio("audio-stop", &types);
        EXPECT_EQ(types.front(), "audio-start");
        EXPECT_EQ(types.back(), "audio-stop");
        EXPECT_TRUE(pcm == direOctets(voix, "pcm", phrase)) << voix << " " << pcm.size();
    }
    // Names only: a path or an unknown voice is an error event, and the conversation goes on.
    for (const char* voix : {"../naturelle", "/tmp", "inconnue"}) {
        ASSERT_TRUE(w.envoyer("synthesize", {{"text", phrase}, {"voice", {{"name", voix}}}}));
        const voxcat::Evenement e = w.recevoir();
        EXPECT_EQ(e.type, "error") << voix;
        EXPECT_NE(e.donnees.value("text", "").find("voix inconnue"), std::string::npos);
    }
    ASSERT_TRUE(w.envoyer("synthesize", {{"text", "Il fait beau."}}));  // the default voice
    EXPECT_TRUE(w.audio("audio-stop") == direOctets("naturelle", "pcm", "Il fait beau."));
}

// The streaming form: each sentence's audio as soon as the sentence is complete, then synthesize-stopped.
TEST_F(ServeurTest, WyomingEnFlux) {
    ClientWyoming w(serveur_->wyoming);
    ASSERT_TRUE(w.envoyer("synthesize-start", {{"voice", {{"name", "espeak"}}}}));
    ASSERT_TRUE(w.envoyer("synthesize-chunk", {{"text", "Bonjour à "}}));
    ASSERT_TRUE(w.envoyer("synthesize-chunk", {{"text", "tous. Il fait b"}}));
    // The first sentence is said before the stream ends.
    const voxcat::Evenement debut = w.recevoir();
    EXPECT_EQ(debut.type, "audio-start");
    std::string pcm;
    for (voxcat::Evenement e = w.recevoir(); e.type == "audio-chunk"; e = w.recevoir()) {
        pcm += e.charge;
        if (pcm.size() >= direOctets("espeak", "pcm", "Bonjour à tous.").size()) break;
    }
    EXPECT_TRUE(pcm == direOctets("espeak", "pcm", "Bonjour à tous."));
    ASSERT_TRUE(w.envoyer("synthesize-chunk", {{"text", "eau. Et demain ?"}}));
    ASSERT_TRUE(w.envoyer("synthesize", {{"text", "Bonjour à tous. Il fait beau. Et demain ?"}}));  // for older servers: not said again
    ASSERT_TRUE(w.envoyer("synthesize-stop"));
    std::vector<std::string> types;
    const std::string reste = w.audio("synthesize-stopped", &types);
    // Each sentence after the pause the one before asks for (400 ms after a full stop), at the rest level.
    const std::vector<std::int16_t> pause(44100 * 4 / 10, voxcat::sonEntendu(voxcat::niveauDepart));
    const std::string silence(reinterpret_cast<const char*>(pause.data()), pause.size() * 2);
    EXPECT_TRUE(reste == silence + direOctets("espeak", "pcm", "Il fait beau.") + silence +
                             direOctets("espeak", "pcm", "Et demain ?"))
        << reste.size();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[types.size() - 2], "audio-stop");
    EXPECT_EQ(types.back(), "synthesize-stopped");
}

// Events that cannot be read end their connection with an error event; the server serves the next one.
TEST_F(ServeurTest, WyomingEvenementsIllisibles) {
    const std::string mega(1 << 20, 'x');
    struct Cas {
        std::string octets;
        bool fermer;  // the client's side closed after sending
        const char* erreur;
    };
    const Cas cas[] = {
        {"{\"type\": \"synthesize\", \"data\": {\"text\": \"" + mega + "\"}}\n", false, "en-tête de plus de"},
        {mega, false, "en-tête de plus de"},
        {"{\"type\": \"synthesize\", \"data_length\": -5}\n", false, "data_length"},
        {"{\"type\": \"synthesize\", \"data_length\": 1e30}\n", false, "data_length"},
        {"{\"type\": \"synthesize\", \"data_length\": 99999999999}\n", false, "data_length"},
        {"{\"type\": \"audio-chunk\", \"payload_length\": \"12\"}\n", false, "payload_length"},
        {"{\"type\": \"audio-chunk\", \"payload_length\": 1000}\nabc", true, "charge"},
        {"{\"type\": \"synthesize\", \"data_length\": 10}\n{\"te", true, "données"},
        {"{\"type\": \"synthesize\", \"data_length\": 4}\n[12]", false, "données"},
        {"pas du JSON\n", false, "JSON"},
        {"{\"data\": {}}\n", false, "sans type"},
        {"{\"type\": \"synthesize\", \"data\": 3}\n", false, "data"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.octets.substr(0, 60));
        ClientWyoming w(serveur_->wyoming);
        w.brut(c.octets);
        if (c.fermer) shutdown(w.fd(), SHUT_WR);
        const voxcat::Evenement e = w.recevoir();
        EXPECT_EQ(e.type, "error");
        EXPECT_NE(e.donnees.value("text", "").find(c.erreur), std::string::npos) << e.donnees.dump();
        EXPECT_EQ(w.recevoir().type, "");  // then the connection ends
    }
    ClientWyoming w(serveur_->wyoming);
    ASSERT_TRUE(w.envoyer("describe"));
    EXPECT_EQ(w.recevoir().type, "info");
}

// A few clients at once, mixed formats and voices: every answer whole and right.
TEST_F(ServeurTest, PlusieursClientsALaFois) {
    const std::vector<std::pair<std::string, std::string>> demandes = {
        {"naturelle", "wav"}, {"espeak", "mp3"}, {"naturelle", "pcm"}, {"espeak", "flac"}};
    // Through the front end as dire reads them: numbers and abbreviations, SSML by its <speak>.
    const std::vector<std::string> textes = {phrase, "Il est 12 h 30, le 3 mars 2024.",
                                             "<speak>Où es-tu ?<break time=\"300ms\"/>Je t'attends.</speak>"};
    std::map<std::string, std::string> attendus;
    for (const auto& [voix, format] : demandes)
        for (const std::string& t : textes) attendus[voix + format + t] = direOctets(voix, format, t);
    const auto descripteurs = [] {
        int n = 0;
        for (const auto& f : std::filesystem::directory_iterator("/proc/" + std::to_string(serveur_->processus->pid()) + "/fd")) {
            (void)f;
            ++n;
        }
        return n;
    };
    const int avant = descripteurs();
    std::atomic<int> justes{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < 12; ++k)
        clients.emplace_back([&, k] {
            for (int j = 0; j < 3; ++j) {
                const auto& [voix, format] = demandes[(k + j) % demandes.size()];
                const std::string& t = textes[(k * 3 + j) % textes.size()];
                const auto r = parler(corpsParole(t, voix, format));
                if (r && r->status == 200 && r->body == attendus[voix + format + t]) ++justes;
            }
        });
    for (std::thread& c : clients) c.join();
    EXPECT_EQ(justes, 36);
    // Every connection's descriptor closed once its client has gone.
    int apres = descripteurs();
    for (int k = 0; k < 100 && apres != avant; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        apres = descripteurs();
    }
    EXPECT_EQ(apres, avant);
}

// The event reader alone: events cut anywhere between reads, data merged over the header's, limits.
TEST(LecteurWyoming, EvenementsCoupesNImporteOu) {
    const std::string flux = "{\"type\":\"a\",\"data\":{\"x\":1,\"y\":2},\"data_length\":7,\"payload_length\":3}\n"
                             "{\"y\":3}"
                             "PCM"
                             "\n{\"type\":\"describe\"}\n";
    for (std::size_t pas : {1, 2, 7, 1000}) {
        std::size_t ou = 0;
        voxcat::LecteurWyoming l([&](char* p, std::size_t n) -> long {
            const std::size_t k = std::min({n, pas, flux.size() - ou});
            std::copy_n(flux.data() + ou, k, p);
            ou += k;
            return static_cast<long>(k);
        });
        voxcat::Evenement e;
        std::string erreur;
        ASSERT_EQ(l.lire(e, erreur), voxcat::LecteurWyoming::Resultat::evenement) << erreur;
        EXPECT_EQ(e.type, "a");
        EXPECT_EQ(e.donnees, json({{"x", 1}, {"y", 3}}));
        EXPECT_EQ(e.charge, "PCM");
        ASSERT_EQ(l.lire(e, erreur), voxcat::LecteurWyoming::Resultat::evenement) << erreur;
        EXPECT_EQ(e.type, "describe");
        EXPECT_EQ(e.charge, "");
        EXPECT_EQ(l.lire(e, erreur), voxcat::LecteurWyoming::Resultat::fin);
    }
    // What it writes it reads back.
    const std::string ecrit = voxcat::ecrireEvenement("audio-chunk", {{"rate", 44100}}, std::string("\0\1\n", 3));
    std::size_t ou = 0;
    voxcat::LecteurWyoming l([&](char* p, std::size_t n) -> long {
        const std::size_t k = std::min(n, ecrit.size() - ou);
        std::copy_n(ecrit.data() + ou, k, p);
        ou += k;
        return static_cast<long>(k);
    });
    voxcat::Evenement e;
    std::string erreur;
    ASSERT_EQ(l.lire(e, erreur), voxcat::LecteurWyoming::Resultat::evenement);
    EXPECT_EQ(e.donnees["rate"], 44100);
    EXPECT_EQ(e.charge, std::string("\0\1\n", 3));
}

}  // namespace
