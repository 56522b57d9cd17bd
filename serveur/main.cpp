// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat-serveur: one resident engine for programs and homes, over HTTP (OpenAI's speech API) and Wyoming (Home Assistant).
#include <getopt.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "epeler.h"
#include "http.h"
#include "moteur.h"
#include "wyoming.h"

namespace {

int usage(FILE* f, int code) {
    std::fputs(
        "usage : voxcat-serveur [--http ADRESSE:PORT] [--wyoming URI] [options]\n"
        "Rend les voix de voxcat à d'autres programmes : HTTP comme l'API de synthèse d'OpenAI\n"
        "(POST /v1/audio/speech, GET /v1/voices, GET /health) et Wyoming pour Home Assistant.\n"
        "Sans --http ni --wyoming : les deux, à leurs adresses par défaut.\n"
        "  --http ADRESSE:PORT     HTTP (127.0.0.1:5500 par défaut ; port 0 : un port libre)\n"
        "  --wyoming URI           tcp://HÔTE:PORT (tcp://127.0.0.1:10200), unix://CHEMIN ou stdio://\n"
        "  --cle-fichier FICHIER   une clé que chaque demande HTTP doit donner (Authorization: Bearer) ;\n"
        "                          aussi $VOXCAT_SERVEUR_CLE\n"
        "  --fils N                fils de rendu (un par cœur par défaut)\n"
        "  --texte-max OCTETS      le plus long texte d'une demande (100000)\n"
        "  --duree-max SECONDES    le plus long rendu d'une demande (120)\n"
        "  --delai-corps SECONDES  le temps de recevoir le corps d'une demande HTTP (10)\n"
        "  --ports FICHIER         écrit les ports pris, « http PORT » et « wyoming PORT », une fois à l'écoute\n",
        f);
    return code;
}

bool lireNombre(const char* t, long bas, long haut, long& v) {
    char* fin = nullptr;
    v = std::strtol(t, &fin, 10);
    return *t && !*fin && v >= bas && v <= haut;
}

bool estBoucle(const std::string& adresse) {
    return adresse.rfind("127.", 0) == 0 || adresse.rfind("localhost", 0) == 0 || adresse.rfind("[::1]", 0) == 0 ||
           adresse.rfind("tcp://127.", 0) == 0 || adresse.rfind("tcp://localhost", 0) == 0 ||
           adresse.rfind("tcp://[::1]", 0) == 0 || adresse.rfind("unix://", 0) == 0 || adresse == "stdio://";
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string http, wyoming, fichierCle, fichierPorts;
    voxcat::Limites limites;
    static const option longues[] = {
        {"http", required_argument, nullptr, 'H'},        {"wyoming", required_argument, nullptr, 'w'},
        {"cle-fichier", required_argument, nullptr, 'c'}, {"fils", required_argument, nullptr, 'f'},
        {"texte-max", required_argument, nullptr, 't'},   {"duree-max", required_argument, nullptr, 'd'},
        {"ports", required_argument, nullptr, 'p'},       {"help", no_argument, nullptr, 'h'},
        {"delai-corps", required_argument, nullptr, 'b'},
        {nullptr, 0, nullptr, 0}};
    int o;
    long n;
    int delaiCorps = 10;
    while ((o = getopt_long(argc, argv, "h", longues, nullptr)) != -1) {
        switch (o) {
            case 'H': http = optarg; break;
            case 'w': wyoming = optarg; break;
            case 'c': fichierCle = optarg; break;
            case 'p': fichierPorts = optarg; break;
            case 'f':
                if (!lireNombre(optarg, 1, 1024, n)) return std::fputs("voxcat-serveur: --fils veut un nombre de 1 à 1024\n", stderr), 2;
                limites.fils = static_cast<unsigned>(n);
                break;
            case 't':
                if (!lireNombre(optarg, 1, 100000000, n)) return std::fputs("voxcat-serveur: --texte-max veut un nombre d'octets\n", stderr), 2;
                limites.texteMax = static_cast<std::size_t>(n);
                break;
            case 'd':
                if (!lireNombre(optarg, 1, 86400, n)) return std::fputs("voxcat-serveur: --duree-max veut des secondes\n", stderr), 2;
                limites.dureeMax = std::chrono::seconds(n);
                break;
            case 'b':
                if (!lireNombre(optarg, 1, 3600, n)) return std::fputs("voxcat-serveur: --delai-corps veut des secondes\n", stderr), 2;
                delaiCorps = static_cast<int>(n);
                break;
            case 'h': return usage(stdout, 0);
            default: return usage(stderr, 2);
        }
    }
    if (optind < argc) return usage(stderr, 2);
    if (http.empty() && wyoming.empty()) http = "127.0.0.1:5500", wyoming = "tcp://127.0.0.1:10200";

    voxcat::ReglagesHttp reglagesHttp;
    reglagesHttp.corpsSecondes = delaiCorps;
    if (const char* c = std::getenv("VOXCAT_SERVEUR_CLE")) reglagesHttp.cle = c;
    if (!fichierCle.empty()) {
        std::ifstream f(fichierCle);
        if (!f || !std::getline(f, reglagesHttp.cle) || reglagesHttp.cle.empty()) {
            std::fprintf(stderr, "voxcat-serveur: %s : pas de clé lisible\n", fichierCle.c_str());
            return EXIT_FAILURE;
        }
    }

    // The signals that end the server reach one thread, which stops it.
    sigset_t fin;
    sigemptyset(&fin);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&fin, s);
    pthread_sigmask(SIG_BLOCK, &fin, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A few arenas: many threads each with its own would keep memory the requests gave back.
    mallopt(M_ARENA_MAX, 4);
    {
        std::string paires, erreur;
        voxcat::epeler("", paires, erreur);  // libespeak-ng started once, its thread with the signals blocked
    }

    voxcat::Moteur moteur(limites);
    std::string avertissements;
    const bool pret = moteur.demarrer(avertissements);
    if (!avertissements.empty()) std::fputs(avertissements.c_str(), stderr);
    if (!pret) {
        std::fputs("voxcat-serveur: aucune voix ne peut parler (dire --voix les montre)\n", stderr);
        return EXIT_FAILURE;
    }

    std::atomic<bool> arret{false};
    std::string ports;
    std::unique_ptr<voxcat::ServeurHttp> serveurHttp;
    std::string erreur;
    if (!http.empty()) {
        serveurHttp = std::make_unique<voxcat::ServeurHttp>(moteur, reglagesHttp);
        const int port = serveurHttp->lier(http, erreur);
        if (port < 0) {
            std::fprintf(stderr, "voxcat-serveur: %s\n", erreur.c_str());
            return EXIT_FAILURE;
        }
        ports += "http " + std::to_string(port) + "\n";
        if (!estBoucle(http) && reglagesHttp.cle.empty())
            std::fprintf(stderr, "voxcat-serveur: attention, HTTP ouvert hors de cette machine sans clé\n");
    }
    std::thread filWyoming;
    std::atomic<int> portWyoming{-1};
    if (!wyoming.empty()) {
        filWyoming = std::thread([&] {
            std::string e;
            if (!voxcat::ecouterWyoming(moteur, wyoming, arret, e, [&](int p) { portWyoming = p; })) {
                std::fprintf(stderr, "voxcat-serveur: %s\n", e.c_str());
                portWyoming = -2;
            }
            if (wyoming == "stdio://") kill(getpid(), SIGTERM);  // its stream ended: so does the server
        });
        while (portWyoming == -1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (portWyoming == -2) _exit(EXIT_FAILURE);
        ports += "wyoming " + std::to_string(portWyoming) + "\n";
    }
    if (!fichierPorts.empty()) {
        const std::string provisoire = fichierPorts + ".part";
        std::ofstream f(provisoire);
        f << ports;
        f.close();
        std::rename(provisoire.c_str(), fichierPorts.c_str());
    }
    std::fprintf(stderr, "voxcat-serveur: %zu voix (%s), %u fils ; %s", moteur.voix().size(), moteur.noms().c_str(),
                 moteur.fils(), ports.c_str());
    std::thread signaux([&] {
        int s;
        sigwait(&fin, &s);
        arret = true;
        if (serveurHttp) serveurHttp->arreter();
    });
    if (serveurHttp && !serveurHttp->servir() && !arret) {
        std::fputs("voxcat-serveur: HTTP ne répond plus\n", stderr);
        _exit(EXIT_FAILURE);
    }
    signaux.join();
    // Connections still being served end with the process.
    std::fflush(stderr);
    _exit(EXIT_SUCCESS);
}
