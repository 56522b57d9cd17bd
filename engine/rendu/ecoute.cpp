// SPDX-License-Identifier: GPL-3.0-or-later
// Speech played aloud: a queue the program fills, a thread that feeds PulseAudio's simple API 10 ms at a time.
#include "ecoute.h"

#include <dlfcn.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace voxcat {

namespace {

constexpr std::uint32_t taux = 44100;
constexpr std::size_t bloc = taux / 100;        // 10 ms a write: a stop waits for no more
constexpr std::size_t enAttenteMax = 3 * taux;  // 3 s queued at most
constexpr std::uint32_t latence = 40;            // ms the server holds: short, yet no gap on a busy machine

// libpulse-simple, loaded when sound is first played: linked in, it and
// libpulse took 2 ms of every dire's start, most of its time on a sentence
// written to a file.
struct Pulse {
    decltype(&pa_simple_new) nouveau = nullptr;
    decltype(&pa_simple_write) ecrire = nullptr;
    decltype(&pa_simple_drain) vider = nullptr;
    decltype(&pa_simple_flush) jeter = nullptr;
    decltype(&pa_simple_free) liberer = nullptr;
    decltype(&pa_strerror) raison = nullptr;
    decltype(&pa_usec_to_bytes) octets = nullptr;
    std::string erreur;  // why it could not be loaded
};

const Pulse& pulse() {
    static const Pulse p = [] {
        Pulse p;
        void* b = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!b) {
            const char* d = dlerror();
            p.erreur = d ? d : "libpulse-simple.so.0 introuvable";
            return p;
        }
        const auto prendre = [&](auto& f, const char* nom) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(b, nom));
            if (!f && p.erreur.empty()) p.erreur = std::string("libpulse-simple.so.0 : ") + nom + " introuvable";
        };
        prendre(p.nouveau, "pa_simple_new");
        prendre(p.ecrire, "pa_simple_write");
        prendre(p.vider, "pa_simple_drain");
        prendre(p.jeter, "pa_simple_flush");
        prendre(p.liberer, "pa_simple_free");
        prendre(p.raison, "pa_strerror");
        prendre(p.octets, "pa_usec_to_bytes");
        return p;
    }();
    return p;
}

}  // namespace

struct Ecoute::Etat {
    pa_simple* pa = nullptr;
    std::thread lecteur;
    std::mutex m;
    std::condition_variable change;
    std::deque<std::int16_t> attente;
    bool fin = false, arret = false, termine = false;
    bool fatal = false;  // stopped by a signal that ends the program: writers wait for that end
    std::string erreur;  // the server's failure, once

    void jouer() {
        std::vector<std::int16_t> morceau;
        std::unique_lock<std::mutex> verrou(m);
        while (true) {
            change.wait(verrou, [&] { return arret || fin || !attente.empty(); });
            if (arret) break;
            if (attente.empty()) {  // fin: what the server holds, heard to its end
                verrou.unlock();
                int e = 0;
                const bool ok = pulse().vider(pa, &e) >= 0;
                verrou.lock();
                if (!ok && erreur.empty()) erreur = pulse().raison(e);
                break;
            }
            const std::size_t n = std::min(bloc, attente.size());
            morceau.assign(attente.begin(), attente.begin() + static_cast<std::ptrdiff_t>(n));
            attente.erase(attente.begin(), attente.begin() + static_cast<std::ptrdiff_t>(n));
            change.notify_all();
            verrou.unlock();
            int e = 0;
            const bool ok = pulse().ecrire(pa, morceau.data(), n * sizeof(std::int16_t), &e) >= 0;
            verrou.lock();
            if (!ok) {
                erreur = pulse().raison(e);
                break;
            }
        }
        if (arret) {
            int e = 0;
            pulse().jeter(pa, &e);
        }
        termine = true;
        change.notify_all();
    }
};

Ecoute::Ecoute() : etat_(std::make_unique<Etat>()) {}

Ecoute::~Ecoute() {
    arreter();
    if (etat_->lecteur.joinable()) etat_->lecteur.join();
    if (etat_->pa) pulse().liberer(etat_->pa);
}

bool Ecoute::ouvrir(const std::string& nom, std::string& erreur) {
    const Pulse& pa = pulse();
    if (!pa.erreur.empty()) {
        erreur = pa.erreur;
        return false;
    }
    pa_sample_spec ss{};
    ss.format = PA_SAMPLE_S16LE;
    ss.rate = taux;
    ss.channels = 1;
    pa_buffer_attr attr;
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa.octets(latence * 1000, &ss));
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(pa.octets(10000, &ss));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int e = 0;
    etat_->pa = pa.nouveau(nullptr, nom.c_str(), PA_STREAM_PLAYBACK, nullptr, "parole", &ss, nullptr, &attr, &e);
    if (!etat_->pa) {
        erreur = pulse().raison(e);
        return false;
    }
    etat_->lecteur = std::thread([this] { etat_->jouer(); });
    return true;
}

bool Ecoute::ecrire(const std::int16_t* s, std::size_t n, std::string& erreur) {
    Etat& e = *etat_;
    std::unique_lock<std::mutex> verrou(e.m);
    for (std::size_t i = 0; i < n;) {
        e.change.wait(verrou, [&] { return e.termine || e.attente.size() < enAttenteMax; });
        if (e.termine) break;
        const std::size_t k = std::min(n - i, enAttenteMax - e.attente.size());
        e.attente.insert(e.attente.end(), s + i, s + i + k);
        i += k;
        e.change.notify_all();
    }
    if (e.termine) {
        if (e.fatal) e.change.wait(verrou, [] { return false; });
        erreur = e.erreur.empty() ? "le son est arrêté" : e.erreur;
        return false;
    }
    return true;
}

bool Ecoute::finir(std::string& erreur) {
    Etat& e = *etat_;
    {
        std::unique_lock<std::mutex> verrou(e.m);
        e.fin = true;
        e.change.notify_all();
        e.change.wait(verrou, [&] { return e.termine; });
        if (e.fatal) e.change.wait(verrou, [] { return false; });
        if (!e.erreur.empty() || e.arret) {
            erreur = e.erreur.empty() ? "le son est arrêté" : e.erreur;
            return false;
        }
    }
    if (e.lecteur.joinable()) e.lecteur.join();
    return true;
}

void Ecoute::arreter() {
    Etat& e = *etat_;
    std::unique_lock<std::mutex> verrou(e.m);
    if (!e.lecteur.joinable() || e.termine) return;
    e.arret = true;
    e.attente.clear();
    e.change.notify_all();
    // A server that no longer answers does not hold the program: it ends anyway.
    e.change.wait_for(verrou, std::chrono::milliseconds(200), [&] { return e.termine; });
}

void Ecoute::arreterSurSignal(Ecoute& ecoute) {
    sigset_t fin;
    sigemptyset(&fin);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) sigaddset(&fin, s);
    pthread_sigmask(SIG_BLOCK, &fin, nullptr);
    std::thread([&ecoute, fin] {
        int s = 0;
        while (sigwait(&fin, &s) != 0) {
        }
        {
            std::lock_guard<std::mutex> verrou(ecoute.etat_->m);
            ecoute.etat_->fatal = true;
        }
        ecoute.arreter();
        std::signal(s, SIG_DFL);
        sigset_t seul;
        sigemptyset(&seul);
        sigaddset(&seul, s);
        pthread_sigmask(SIG_UNBLOCK, &seul, nullptr);
        raise(s);
        _exit(128 + s);
    }).detach();
}

}  // namespace voxcat
