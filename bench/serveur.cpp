// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat-serveur under load, on loopback: a lone request's first audio bytes,
// one client's throughput, 64 clients at once (mixed formats and voices, every
// answer checked), resident memory and descriptors before, during and after,
// and a thousand idle connections. Prints its figures.
//   serveur-bench [--clients N] [--requetes N] [--fils N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;

double depuis(Horloge::time_point t) { return std::chrono::duration<double>(Horloge::now() - t).count(); }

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
    const int un = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
    return fd;
}

struct Reponse {
    int statut = 0;
    std::string corps;
    double premier = -1;  // seconds to the first byte of the answer
    double total = 0;
};

// One POST /v1/audio/speech, its chunked body read whole.
Reponse demander(int port, const std::string& json) {
    Reponse r;
    const auto t0 = Horloge::now();
    const int fd = connecter(port);
    if (fd < 0) return r;
    const std::string req = "POST /v1/audio/speech HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(json.size()) + "\r\n\r\n" + json;
    send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    std::string brut;
    char b[65536];
    for (;;) {
        const ssize_t k = recv(fd, b, sizeof b, 0);
        if (k <= 0) break;
        if (r.premier < 0) r.premier = depuis(t0);
        brut.append(b, static_cast<std::size_t>(k));
    }
    close(fd);
    r.total = depuis(t0);
    const std::size_t fin = brut.find("\r\n\r\n");
    if (brut.size() < 12 || fin == std::string::npos) return r;
    r.statut = std::atoi(brut.c_str() + 9);
    // Chunked: size lines in hex, then the bytes.
    std::size_t i = fin + 4;
    while (i < brut.size()) {
        const std::size_t nl = brut.find("\r\n", i);
        if (nl == std::string::npos) break;
        const std::size_t n = std::strtoul(brut.c_str() + i, nullptr, 16);
        if (n == 0) return r;
        r.corps.append(brut, nl + 2, n);
        i = nl + 2 + n + 2;
    }
    r.statut = -r.statut;  // no last chunk: cut short
    return r;
}

long lireStatut(pid_t pid, const char* cle) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind(cle, 0) == 0) return std::atol(l.c_str() + std::strlen(cle));
    return -1;
}

// The CPU seconds a process has used, user and system.
double tempsProcesseur(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string l;
    std::getline(f, l);
    const std::size_t p = l.rfind(')');
    if (p == std::string::npos) return 0;
    std::istringstream champs(l.substr(p + 2));
    std::string c;
    unsigned long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && champs >> c; ++k) {
        if (k == 14) utime = std::stoul(c);
        if (k == 15) stime = std::stoul(c);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int descripteurs(pid_t pid) {
    int n = 0;
    if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n - 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// An Ogg stream with its serial numbers and checksums blanked: the rest is the
// same from one encoding to the next.
std::string sansSerie(std::string o) {
    std::size_t p = 0;
    while (p + 27 <= o.size() && o.compare(p, 4, "OggS") == 0) {
        std::fill_n(o.begin() + static_cast<long>(p + 14), 4, '\0');
        std::fill_n(o.begin() + static_cast<long>(p + 22), 4, '\0');
        const std::size_t n = static_cast<unsigned char>(o[p + 26]);
        std::size_t taille = 27 + n;
        for (std::size_t k = 0; k < n && p + 27 + k < o.size(); ++k) taille += static_cast<unsigned char>(o[p + 27 + k]);
        p += taille;
    }
    return o;
}

std::string corps(const std::string& texte, const std::string& voix, const std::string& format) {
    std::string t;
    for (char c : texte) t += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "{\"model\":\"voxcat\",\"input\":\"" + t + "\",\"voice\":\"" + voix + "\",\"response_format\":\"" + format + "\"}";
}

}  // namespace

int main(int argc, char* argv[]) {
    int clients = 64, requetes = 20;
    std::string fils = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clients")) clients = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--requetes")) requetes = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--fils")) fils = argv[i + 1];
    }
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
    setrlimit(RLIMIT_NOFILE, &lim);
    signal(SIGPIPE, SIG_IGN);

    double chargeAvant = 0;
    getloadavg(&chargeAvant, 1);  // the machine's other work, which the cores are shared with
    char modele[] = "/tmp/serveur-bench.XXXXXX";
    const std::string dossier = mkdtemp(modele);
    const std::string ports = dossier + "/ports";
    const pid_t serveur = fork();
    if (serveur == 0) {
        execl(SERVEUR_BIN, SERVEUR_BIN, "--http", "127.0.0.1:0", "--wyoming", "tcp://127.0.0.1:0", "--fils",
              fils.c_str(), "--ports", ports.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int port = -1;
    for (int k = 0; k < 6000 && port < 0; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(ports);
        std::string nom;
        int p;
        while (f >> nom >> p)
            if (nom == "http") port = p;
    }
    if (port < 0) {
        std::fprintf(stderr, "serveur-bench: the server did not start\n");
        kill(serveur, SIGKILL);
        return 1;
    }

    const std::vector<std::string> voix = {"naturelle", "espeak"};
    const std::vector<std::string> formats = {"wav", "pcm", "mp3", "flac", "opus"};
    const std::vector<std::string> textes = {
        "Bonjour à tous, il fait beau.",
        "Le train de onze heures partira avec vingt minutes de retard, voie trois.",
        "Où es-tu ? Je t'attends depuis une heure devant la gare, et il commence à pleuvoir.",
        "La maison se dressait au bout du chemin, entourée de vieux chênes. Personne n'y vivait plus depuis "
        "des années, mais chaque soir une lumière brillait à la fenêtre du grenier.",
    };
    // The reference of every request: its bytes, and its seconds of speech from its PCM.
    std::map<std::string, std::string> attendu;
    std::map<std::string, double> secondes;
    for (const auto& v : voix)
        for (const auto& t : textes) {
            const Reponse pcm = demander(port, corps(t, v, "pcm"));
            secondes[v + t] = pcm.corps.size() / 2.0 / 44100;
            for (const auto& f : formats) attendu[v + f + t] = sansSerie(demander(port, corps(t, v, f)).corps);
        }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long rssRepos = lireStatut(serveur, "VmRSS:");
    const int fdRepos = descripteurs(serveur);

    // A lone one-sentence request, 50 times.
    std::vector<double> seul;
    for (int k = 0; k < 50; ++k) seul.push_back(demander(port, corps(textes[0], "naturelle", "wav")).premier * 1000);
    std::vector<double> seulEspeak;
    for (int k = 0; k < 50; ++k) seulEspeak.push_back(demander(port, corps(textes[0], "espeak", "wav")).premier * 1000);

    // The mix every client asks for, request j of client c.
    struct Demande {
        std::string v, f, t;
    };
    const auto demande = [&](int c, int j) {
        return Demande{voix[(c + j) % voix.size()], formats[(c * 7 + j) % formats.size()],
                       textes[(c * 3 + j * 5) % textes.size()]};
    };
    // One client alone: its throughput.
    double parole1 = 0;
    const double cpu1 = tempsProcesseur(serveur);
    auto t1 = Horloge::now();
    for (int j = 0; j < requetes; ++j) {
        const Demande d = demande(0, j);
        demander(port, corps(d.t, d.v, d.f));
        parole1 += secondes[d.v + d.t];
    }
    const double debit1 = parole1 / depuis(t1);
    const double cpuParSeconde1 = (tempsProcesseur(serveur) - cpu1) / parole1;

    // Every client at once.
    std::atomic<bool> fini{false};
    long rssMax = rssRepos;
    std::thread memoire([&] {
        while (!fini) {
            rssMax = std::max(rssMax, lireStatut(serveur, "VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::mutex verrou;
    std::vector<double> premiers;
    int justes = 0, fausses = 0;
    double parole = 0;
    const double cpuN = tempsProcesseur(serveur), cpuClientsN = tempsProcesseur(getpid());
    const auto tn = Horloge::now();
    std::vector<std::thread> fils_;
    for (int c = 0; c < clients; ++c)
        fils_.emplace_back([&, c] {
            for (int j = 0; j < requetes; ++j) {
                const Demande d = demande(c, j);
                const Reponse r = demander(port, corps(d.t, d.v, d.f));
                std::lock_guard<std::mutex> l(verrou);
                const bool juste = r.statut == 200 && sansSerie(r.corps) == attendu[d.v + d.f + d.t];
                justes += juste;
                fausses += !juste;
                if (juste) parole += secondes[d.v + d.t];
                premiers.push_back(r.premier * 1000);
            }
        });
    for (std::thread& f : fils_) f.join();
    const double duree = depuis(tn);
    const double cpuCharge = tempsProcesseur(serveur) - cpuN, cpuClients = tempsProcesseur(getpid()) - cpuClientsN;
    fini = true;
    memoire.join();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long rssApres = lireStatut(serveur, "VmRSS:");
    const int fdApres = descripteurs(serveur);

    // A thousand idle connections, and a lone request meanwhile.
    std::vector<int> inactives;
    for (int k = 0; k < 1000; ++k)
        if (const int fd = connecter(port); fd >= 0) inactives.push_back(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> pendant;
    for (int k = 0; k < 20; ++k) pendant.push_back(demander(port, corps(textes[0], "naturelle", "wav")).premier * 1000);
    const long rssInactives = lireStatut(serveur, "VmRSS:");
    for (int fd : inactives) close(fd);

    const unsigned coeurs = std::max(1u, std::thread::hardware_concurrency());
    std::printf("voxcat-serveur on loopback, %u cores, %s rendering threads, load average %.1f before the run\n", coeurs,
                fils.c_str(), chargeAvant);
    std::printf("lone one-sentence request, first bytes (50): naturelle p50 %.1f ms p90 %.1f ms; espeak p50 %.1f ms\n",
                quantile(seul, 0.5), quantile(seul, 0.9), quantile(seulEspeak, 0.5));
    std::printf("one client: %.1f s of speech per second\n", debit1);
    std::printf("%d clients x %d requests: %d right, %d wrong or cut, in %.1f s\n", clients, requetes, justes, fausses,
                duree);
    std::printf("  throughput %.1f s of speech per second = %.2f x one client (%.2f x one client per core)\n",
                parole / duree, parole / duree / debit1, parole / duree / debit1 / coeurs);
    // Busy cores and CPU per second of speech: whether the server waited (a
    // lock, the queue) or its work grew, or the machine had no more to give.
    std::printf("  server CPU: %.2f cores busy on average; %.2f ms of CPU per second of speech (one client alone: %.2f "
                "ms); the clients %.2f cores\n",
                cpuCharge / duree, 1000 * cpuCharge / std::max(1e-9, parole), 1000 * cpuParSeconde1, cpuClients / duree);
    std::printf("  first bytes p50 %.1f ms, p99 %.1f ms (p99/p50 %.2f), max %.1f ms\n", quantile(premiers, 0.5),
                quantile(premiers, 0.99), quantile(premiers, 0.99) / std::max(1e-9, quantile(premiers, 0.5)),
                quantile(premiers, 1));
    std::printf("resident memory: idle %.1f MB, highest under load %.1f MB, 3 s after %.1f MB (%+.1f %%)\n",
                rssRepos / 1024.0, rssMax / 1024.0, rssApres / 1024.0, 100.0 * (rssApres - rssRepos) / rssRepos);
    std::printf("descriptors: idle %d, after %d\n", fdRepos, fdApres);
    std::printf("1000 idle connections (%zu open): lone request first bytes p50 %.1f ms; resident %.1f MB\n",
                inactives.size(), quantile(pendant, 0.5), rssInactives / 1024.0);
    kill(serveur, SIGTERM);
    waitpid(serveur, nullptr, 0);
    std::remove((ports).c_str());
    rmdir(dossier.c_str());
    return fausses ? 1 : 0;
}
