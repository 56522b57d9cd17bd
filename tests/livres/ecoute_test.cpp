// SPDX-License-Identifier: GPL-3.0-or-later
// dire played aloud at a PulseAudio null sink of the test's own, recorded from its monitor: the very
// samples it writes to a file, a Ctrl-C that stops the sound and ends dire as SIGINT does, no server.
#include <gtest/gtest.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;
using Horloge = std::chrono::steady_clock;

const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/espeak";

// A PulseAudio of the test's own: its runtime directory and socket, a null
// sink, no session bus; PULSE_SERVER points at it for the programs the test runs.
class ServeurSon {
public:
    bool demarrer(std::string& erreur) {
        prise_ = (dossier_ / "prise").string();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("XDG_RUNTIME_DIR", dossier_.chemin().c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", (dossier_ / "pulse").c_str(), 1);
            setenv("HOME", dossier_.chemin().c_str(), 1);
            unsetenv("DISPLAY");
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            unsetenv("PULSE_SERVER");
            freopen((dossier_ / "journal").c_str(), "w", stderr);
            execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--system=false", "--exit-idle-time=-1", "-n",
                   "--load=module-null-sink sink_name=essai",
                   ("--load=module-native-protocol-unix auth-anonymous=1 socket=" + prise_).c_str(), nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200 && !fs::exists(prise_); ++i) {
            int statut;
            if (waitpid(pid_, &statut, WNOHANG) == pid_) {
                pid_ = -1;
                erreur = "pulseaudio ne démarre pas (scripts/deps.sh test) : " + dossier_.lire("journal");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!fs::exists(prise_)) {
            erreur = "pulseaudio n'ouvre pas sa prise : " + dossier_.lire("journal");
            return false;
        }
        setenv("PULSE_SERVER", adresse().c_str(), 1);
        return true;
    }
    std::string adresse() const { return "unix:" + prise_; }
    ~ServeurSon() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        unsetenv("PULSE_SERVER");
    }

private:
    Dossier dossier_;
    std::string prise_;
    pid_t pid_ = -1;
};

// What the sink plays, read from its monitor in 5 ms blocks, each with the time it came.
class Enregistreur {
public:
    bool demarrer(const std::string& serveur) {
        pa_sample_spec ss{PA_SAMPLE_S16LE, 44100, 1};
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), 0, 0, 0, 441};
        int e = 0;
        pa_ = pa_simple_new(serveur.c_str(), "essai", PA_STREAM_RECORD, "essai.monitor", "enregistrement", &ss, nullptr,
                            &attr, &e);
        if (!pa_) return false;
        fil_ = std::thread([this] {
            std::int16_t bloc[220];
            int e = 0;
            while (!fin_ && pa_simple_read(pa_, bloc, sizeof bloc, &e) >= 0) {
                const auto t = Horloge::now();
                std::lock_guard<std::mutex> v(m_);
                for (std::int16_t s : bloc) {
                    echantillons_.push_back(s);
                    if (std::abs(s) > 16) dernierSon_ = t, premierSon_ = premierSon_ ? premierSon_ : t;
                }
            }
        });
        return true;
    }
    ~Enregistreur() {
        fin_ = true;
        if (fil_.joinable()) fil_.join();
        if (pa_) pa_simple_free(pa_);
    }
    std::vector<std::int16_t> echantillons() {
        std::lock_guard<std::mutex> v(m_);
        return echantillons_;
    }
    std::optional<Horloge::time_point> premierSon() {
        std::lock_guard<std::mutex> v(m_);
        return premierSon_;
    }
    std::optional<Horloge::time_point> dernierSon() {
        std::lock_guard<std::mutex> v(m_);
        return dernierSon_;
    }

private:
    pa_simple* pa_ = nullptr;
    std::thread fil_;
    std::atomic<bool> fin_{false};
    std::mutex m_;
    std::vector<std::int16_t> echantillons_;
    std::optional<Horloge::time_point> premierSon_, dernierSon_;
};

// Whether aiguille lies in meule, sample for sample.
bool contient(const std::vector<std::int16_t>& meule, const std::vector<std::int16_t>& aiguille) {
    return !aiguille.empty() && std::search(meule.begin(), meule.end(), aiguille.begin(), aiguille.end()) != meule.end();
}

TEST(ecoute, dire_joue_ses_mots) {
    ServeurSon serveur;
    std::string erreur;
    ASSERT_TRUE(serveur.demarrer(erreur)) << erreur;
    Dossier d;
    ASSERT_EQ(essai::lancer(DIRE_BIN, {"-v", voix, "-o", "attendu.wav", "Bonjour", "à", "tous."}, d.chemin()).statut, 0);
    const auto attendu = essai::lireSon(d / "attendu.wav").echantillons;
    Enregistreur enregistreur;
    ASSERT_TRUE(enregistreur.demarrer(serveur.adresse()));
    const auto r = essai::lancer(DIRE_BIN, {"-v", voix, "Bonjour", "à", "tous."}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sink takes the samples as they are: mono to its channels and back.
    EXPECT_TRUE(contient(enregistreur.echantillons(), std::vector<std::int16_t>(attendu.begin() + 2000, attendu.end() - 2000)));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 1) << "nothing written";
}

// Ctrl-C while it speaks: the sound stops (its queue of seconds is not
// played out) and dire ends by SIGINT, which a shell shows as 130.
TEST(ecoute, ctrl_c_arrete_le_son) {
    ServeurSon serveur;
    std::string erreur;
    ASSERT_TRUE(serveur.demarrer(erreur)) << erreur;
    Dossier d;
    std::string texte;
    for (int i = 0; i < 40; ++i) texte += "Le chat dort sur le canapé pendant que la pluie tombe sur la ville. ";
    d.ecrire("long.txt", texte);
    Enregistreur enregistreur;
    ASSERT_TRUE(enregistreur.demarrer(serveur.adresse()));
    essai::EnFond dire(DIRE_BIN, {"-v", voix, "-f", "long.txt"}, d.chemin());
    const auto debut = Horloge::now();
    while (!enregistreur.premierSon() && Horloge::now() - debut < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(enregistreur.premierSon());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto arret = Horloge::now();
    kill(dire.pid(), SIGINT);
    const int statut = dire.attendreFin(10);
    ASSERT_TRUE(WIFSIGNALED(statut)) << statut;
    EXPECT_EQ(WTERMSIG(statut), SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Well under the seconds still queued when it was stopped.
    EXPECT_LT(*enregistreur.dernierSon() - arret, std::chrono::milliseconds(500));
}

TEST(ecoute, sans_serveur) {
    Dossier d;
    setenv("PULSE_SERVER", ("unix:" + (d / "personne").string()).c_str(), 1);
    const auto r = essai::lancer(DIRE_BIN, {"-v", voix, "Bonjour."}, d.chemin());
    unsetenv("PULSE_SERVER");
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs.rfind("dire: aucun serveur de son ne répond (PulseAudio ou PipeWire) : ", 0), 0u) << r.erreurs;
    EXPECT_NE(r.erreurs.find("-o FICHIER écrit le son dans un fichier, -o - sur la sortie standard\n"), std::string::npos);
}

}  // namespace
