// SPDX-License-Identifier: GPL-3.0-or-later
// The test's side of speech-dispatcher's pipes to sd_voxcat.
#include "conversation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace essai {

namespace {

using horloge = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever": once the limit has passed,
// poll must look once and return.
int restantMs(horloge::time_point limite) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - horloge::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

Conversation::Conversation(const std::string& voix, const std::string& programme, std::size_t memoire) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends of both pipes out of the module; dup2 below makes
    // descriptors 0 and 1 without that flag. If the module inherited in[1], closing entree_ here
    // would never show it an end of input.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string err = (dossier_ / "stderr").string();
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Any failure in the child leaves through _exit, so neither the test's destructors nor its
        // exit handlers run a second time there; statut then reports 127.
        if (e < 0 || dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(e, 2) < 0 ||
            chdir(dossier_.chemin().c_str()) != 0)
            _exit(127);
        setenv("VOXCAT_VOIX", voix.c_str(), 1);
        setenv("TMPDIR", dossier_.chemin().c_str(), 1);
        const rlimit limite{memoire, memoire};
        // Set in the child just before execl, which keeps the limit, so the test process itself is
        // not held to it. A memoire of 0 sets no limit.
        if (memoire && setrlimit(RLIMIT_AS, &limite) != 0) _exit(127);
        execl(programme.c_str(), programme.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop the module's ends: while it held out[1] open, read on sortie_ would
    // never report the end of the output.
    close(in[0]);
    close(out[1]);
    entree_ = in[1];
    sortie_ = out[0];
    // Writing to a module that has ended would otherwise kill the test process; with the signal
    // ignored, write fails and envoyer returns false.
    signal(SIGPIPE, SIG_IGN);
}

Conversation::~Conversation() {
    // The order matters: the end of input asks the module to finish, statut waits while still
    // draining sortie_, and only then may the output be closed. statut also gives -1 for a module
    // killed by a signal, but it has set pid_ to -1 by then, so SIGKILL goes only to one still
    // running.
    fermerEntree();
    if (statut(10) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    fermerSortie();
}

long Conversation::residente() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    std::string mot;
    while (f >> mot)
        if (mot == "VmRSS:") {
            long kb = -1;
            f >> kb;
            return kb;
        }
    return -1;
}

bool Conversation::envoyer(const std::string& octets) {
    std::size_t fait = 0;
    // write may take only part of the bytes, so the loop resumes at fait; an interruption by a
    // signal is tried again, any other error ends it.
    while (fait < octets.size()) {
        if (entree_ < 0) return false;
        const ssize_t n = write(entree_, octets.data() + fait, octets.size() - fait);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        fait += static_cast<std::size_t>(n);
    }
    return true;
}

bool Conversation::message(const std::string& commande, const std::string& texte) {
    std::string bloc = commande + "\n";
    std::size_t debut = 0;
    // With <=, an empty texte still gives one empty line, and a final newline gives an empty line
    // after it. For "a\n.b" the lines sent are "a" and "..b", then the lone dot that ends the
    // block.
    while (debut <= texte.size()) {
        std::size_t fin = texte.find('\n', debut);
        if (fin == std::string::npos) fin = texte.size();
        if (fin > debut && texte[debut] == '.') bloc += '.';
        bloc.append(texte, debut, fin - debut);
        bloc += '\n';
        debut = fin + 1;
    }
    bloc += ".\n";
    return envoyer(bloc);
}

void Conversation::commencer() {
    envoyer("INIT\n");
    const auto init = lignes(jusqua("299 OK LOADED SUCCESSFULLY"));
    // jusqua also returns when time runs out, so the last line has to be checked; on failure the
    // exception carries that line and the module's log.
    if (init.empty() || init.back() != "299 OK LOADED SUCCESSFULLY")
        throw std::runtime_error("INIT: " + (init.empty() ? std::string("rien") : init.back()) + erreurs());
    envoyer("AUDIO\naudio_output_method=server\n.\n");
    const auto audio = lignes(jusqua("203 OK AUDIO INITIALIZED"));
    if (audio.empty() || audio.back() != "203 OK AUDIO INITIALIZED") throw std::runtime_error("AUDIO");
}

bool Conversation::decouper(std::vector<Dit>& dits, const std::string& fin) {
    static const std::string marqueAudio = std::string("705-AUDIO") + '\0';
    bool trouve = false;
    for (;;) {
        // A marker that has only partly arrived fails this comparison, but it holds no newline
        // yet, so the search below finds none and the bytes stay in the buffer until more come.
        if (tampon_.compare(0, marqueAudio.size(), marqueAudio) == 0) {
            const std::size_t nl = tampon_.find('\n', marqueAudio.size());
            // Nothing is taken from the buffer before the block's newline is there; the next call
            // starts again from the marker.
            if (nl == std::string::npos) return trouve;
            Dit d;
            d.estAudio = true;
            std::string octets;
            for (std::size_t i = marqueAudio.size(); i < nl; ++i) {
                // 0x7D announces an escaped byte, sent XOR 0x20, so that a newline inside the
                // samples can't end the block: 0x7D 0x2A gives 0x0A, and 0x7D 0x5D gives 0x7D
                // itself.
                if (tampon_[i] == 0x7D && i + 1 < nl)
                    octets += static_cast<char>(tampon_[++i] ^ 0x20);
                else
                    octets += tampon_[i];
            }
            // Samples come low byte first: 0x34 0x12 is 0x1234. The casts to unsigned char keep a
            // low byte above 0x7F from spreading its sign over the high one.
            for (std::size_t i = 0; i + 1 < octets.size(); i += 2)
                d.audio.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(octets[i]) |
                                                            static_cast<unsigned char>(octets[i + 1]) << 8));
            if (octets.size() % 2 != 0 || static_cast<int>(d.audio.size()) != samplesAnnonces_)
                d.ligne = "AUDIO MAL FORMÉ";  // the test sees it among the lines
            tampon_.erase(0, nl + 1);
            dits.push_back(std::move(d));
            continue;
        }
        const std::size_t nl = tampon_.find('\n');
        if (nl == std::string::npos) return trouve;
        std::string ligne = tampon_.substr(0, nl);
        tampon_.erase(0, nl + 1);
        // The count comes on a line ahead of its block and is kept in a member, since the two may
        // arrive in different reads.
        if (ligne.compare(0, 16, "705-num_samples=") == 0) samplesAnnonces_ = std::atoi(ligne.c_str() + 16);
        // The other lines around a block are dropped here, so callers see only the decoded audio.
        if (ligne.compare(0, 4, "705-") == 0 || ligne == "705 AUDIO") continue;
        dits.push_back({ligne, {}, false});
        // Stops right at fin; what follows stays in tampon_ for the next jusqua.
        if (ligne == fin) {
            trouve = true;
            return trouve;
        }
    }
}

std::vector<Dit> Conversation::jusqua(const std::string& fin, double secondes) {
    std::vector<Dit> dits;
    const auto limite = horloge::now() + std::chrono::duration_cast<horloge::duration>(
                                             std::chrono::duration<double>(secondes));
    // The buffer is cut before any wait, so a line already received is found without polling. A
    // timeout, an error or the end of the output returns what was gathered so far.
    while (!decouper(dits, fin)) {
        if (sortie_ < 0) break;
        pollfd p{sortie_, POLLIN, 0};
        const int r = poll(&p, 1, restantMs(limite));
        if (r <= 0) break;
        char bloc[65536];
        const ssize_t n = read(sortie_, bloc, sizeof bloc);
        if (n <= 0) break;
        tampon_.append(bloc, static_cast<std::size_t>(n));
    }
    return dits;
}

// Asks for a line starting with a control byte, meant to match nothing, so the whole time passes
// unless the output ends first.
std::vector<Dit> Conversation::pendant(double secondes) { return jusqua("\x01 rien", secondes); }

void Conversation::fermerEntree() {
    if (entree_ >= 0) close(entree_);
    entree_ = -1;
}

void Conversation::fermerSortie() {
    if (sortie_ >= 0) close(sortie_);
    sortie_ = -1;
}

// Whatever the module says during the wait is read and thrown away, so read the replies a test
// needs before calling this.
int Conversation::statut(double secondes) {
    if (pid_ <= 0) return -1;
    const auto limite = horloge::now() + std::chrono::duration_cast<horloge::duration>(
                                             std::chrono::duration<double>(secondes));
    for (;;) {
        int etat = 0;
        const pid_t r = waitpid(pid_, &etat, WNOHANG);
        if (r == pid_) {
            // Forgetting the pid once it is reaped keeps the destructor from signalling a process
            // that reused it; it also means the exit status can be obtained only once.
            pid_ = -1;
            return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
        }
        if (horloge::now() >= limite) return -1;
        // Drain what it writes meanwhile, so that it never waits on a full pipe.
        if (sortie_ >= 0) pendant(0.02);
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string Conversation::erreurs() const { return dossier_.lire("stderr"); }

std::vector<std::string> Conversation::fichiers() const {
    std::vector<std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(dossier_.chemin()))
        if (e.path().filename() != "stderr") f.push_back(e.path().filename().string());
    return f;
}

std::vector<std::int16_t> audio(const std::vector<Dit>& dits) {
    std::vector<std::int16_t> a;
    for (const Dit& d : dits)
        if (d.estAudio) a.insert(a.end(), d.audio.begin(), d.audio.end());
    return a;
}

std::vector<std::string> lignes(const std::vector<Dit>& dits) {
    std::vector<std::string> l;
    for (const Dit& d : dits)
        if (!d.estAudio || !d.ligne.empty()) l.push_back(d.ligne);
    return l;
}

std::vector<std::string> deroulement(const std::vector<Dit>& dits) {
    std::vector<std::string> l;
    for (const Dit& d : dits) {
        if (d.estAudio && d.ligne.empty()) {
            // The number of blocks doesn't matter, only their place: audio, audio, mark, audio
            // becomes AUDIO, mark, AUDIO.
            if (l.empty() || l.back() != "AUDIO") l.push_back("AUDIO");
        } else {
            l.push_back(d.ligne);
        }
    }
    return l;
}

}  // namespace essai
