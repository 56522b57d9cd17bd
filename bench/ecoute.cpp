// SPDX-License-Identifier: GPL-3.0-or-later
// dire played aloud, timed at the sink's monitor: from its start to its first sound, and from a Ctrl-C
// to its last sound. Usage: ecoute-bench DIRE VOIX [FOIS], PULSE_SERVER naming a server whose null sink
// "essai" is the default (bench/livres.sh starts one). Each time is when the recorder got the block, an
// upper bound of when the sound was played.
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Horloge = std::chrono::steady_clock;

class Enregistreur {
public:
    bool demarrer() {
        pa_sample_spec ss{PA_SAMPLE_S16LE, 44100, 1};
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), 0, 0, 0, 176};  // 2 ms blocks
        int e = 0;
        pa_ = pa_simple_new(nullptr, "ecoute-bench", PA_STREAM_RECORD, "essai.monitor", "mesure", &ss, nullptr, &attr, &e);
        if (!pa_) return false;
        fil_ = std::thread([this] {
            std::int16_t bloc[88];
            int e = 0;
            while (!fin_ && pa_simple_read(pa_, bloc, sizeof bloc, &e) >= 0) {
                const auto t = Horloge::now();
                bool son = false;
                for (std::int16_t s : bloc) son = son || std::abs(s) > 16;
                if (!son) continue;
                std::lock_guard<std::mutex> v(m_);
                if (!premier_) premier_ = t;
                dernier_ = t;
            }
        });
        return true;
    }
    void oublier() {
        std::lock_guard<std::mutex> v(m_);
        premier_.reset();
        dernier_.reset();
    }
    std::optional<Horloge::time_point> premier() {
        std::lock_guard<std::mutex> v(m_);
        return premier_;
    }
    std::optional<Horloge::time_point> dernier() {
        std::lock_guard<std::mutex> v(m_);
        return dernier_;
    }
    ~Enregistreur() {
        fin_ = true;
        if (fil_.joinable()) fil_.join();
        if (pa_) pa_simple_free(pa_);
    }

private:
    pa_simple* pa_ = nullptr;
    std::thread fil_;
    std::atomic<bool> fin_{false};
    std::mutex m_;
    std::optional<Horloge::time_point> premier_, dernier_;
};

pid_t lancer(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

double ms(Horloge::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

bool attendreSon(Enregistreur& e, double secondes) {
    const auto debut = Horloge::now();
    while (!e.premier() && ms(Horloge::now() - debut) < secondes * 1000)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return e.premier().has_value();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ecoute-bench DIRE VOIX [FOIS]\n");
        return 2;
    }
    const std::string dire = argv[1], voix = argv[2];
    const int fois = argc > 3 ? std::atoi(argv[3]) : 9;
    std::string texte;
    for (int i = 0; i < 40; ++i) texte += "Le chat dort sur le canapé pendant que la pluie tombe sur la ville. ";
    Enregistreur e;
    if (!e.demarrer()) {
        std::fprintf(stderr, "ecoute-bench: pas de serveur de son avec un puits essai (bench/livres.sh)\n");
        return 1;
    }
    std::vector<double> premiers, arrets;
    int statuts130 = 0;
    for (int k = 0; k < fois; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.oublier();
        const auto t0 = Horloge::now();
        const pid_t p = lancer({dire, "-v", voix, "Bonjour"});
        if (attendreSon(e, 10)) premiers.push_back(ms(*e.premier() - t0));
        waitpid(p, nullptr, 0);

        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        e.oublier();
        const pid_t q = lancer({dire, "-v", voix, texte});
        if (!attendreSon(e, 10)) continue;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto t1 = Horloge::now();
        kill(q, SIGINT);
        int statut = 0;
        waitpid(q, &statut, 0);
        if (WIFSIGNALED(statut) && 128 + WTERMSIG(statut) == 130) ++statuts130;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        arrets.push_back(std::max(0.0, ms(*e.dernier() - t1)));
    }
    std::printf("dire Bonjour, du départ au premier son : médiane %.1f ms (%zu mesures, cible <= 50)\n",
                mediane(premiers), premiers.size());
    std::printf("Ctrl-C, du signal au dernier son : médiane %.1f ms (%zu mesures, cible <= 50), statut 130 : %d sur %zu\n",
                mediane(arrets), arrets.size(), statuts130, arrets.size());
    return 0;
}
