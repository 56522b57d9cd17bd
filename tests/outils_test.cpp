// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests that run the real programs in a fresh temporary working directory.
#include "outils_test.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// Handed to fexecve, which wants the environment as an argument where execv takes it by itself. It
// is declared outside the namespace so that it names the C library's variable.
extern char** environ;

namespace essai {

// mkdtemp writes the final name over the six X in place, hence the writable buffer, and creates
// the folder in the same step: tests running side by side cannot get the same one.
Dossier::Dossier() {
    std::string modele = (fs::temp_directory_path() / "voxcat-essai-XXXXXX").string();
    if (!mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
    chemin_ = modele;
}

// Errors go into ignore rather than being thrown from a destructor. An entry gets its rights back
// before the iterator steps into it, so a closed subfolder can be opened in time. Links are
// skipped because changing permissions follows them and would touch a target outside the folder.
Dossier::~Dossier() {
    std::error_code ignore;
    // A test may have made parts read-only; give them back before removing.
    for (auto it = fs::recursive_directory_iterator(chemin_, ignore);
         it != fs::recursive_directory_iterator(); it.increment(ignore))
        if (!fs::is_symlink(it->symlink_status(ignore)))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignore);
    // The walk yields only what is inside, so the folder itself is done apart; without write
    // access to it, its entries could not be removed.
    fs::permissions(chemin_, fs::perms::owner_all, fs::perm_options::add, ignore);
    fs::remove_all(chemin_, ignore);
}

// Replaces a file of the same name and writes the bytes untouched, NULs included. It throws if the
// file cannot be opened, for instance when nom lies in a subfolder not yet made.
void Dossier::ecrire(const std::string& nom, const std::string& octets) const {
    std::ofstream f(chemin_ / nom, std::ios::binary);
    f << octets;
    if (!f) throw std::runtime_error("cannot write fixture " + nom);
}

// A missing file gives an empty string, the same as an empty file; existe tells them apart.
std::string Dossier::lire(const std::string& nom) const {
    std::ifstream f(chemin_ / nom, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Sets the variable for the life of the object, or removes it when valeur is null. The old value
// is copied because setenv may invalidate what getenv returned, and avait_ keeps "unset" distinct
// from "set but empty".
Environnement::Environnement(const char* nom, const char* valeur) : nom_(nom) {
    if (const char* avant = std::getenv(nom)) {
        avant_ = avant;
        avait_ = true;
    }
    if (valeur)
        setenv(nom, valeur, 1);
    else
        unsetenv(nom);
}

// Two guards on one name must end in the reverse order of their making, as nested scopes do;
// otherwise the first one's value would be left behind.
Environnement::~Environnement() {
    if (avait_)
        setenv(nom_.c_str(), avant_.c_str(), 1);
    else
        unsetenv(nom_.c_str());
}

bool Dossier::existe(const std::string& nom) const { return fs::exists(chemin_ / nom); }

static std::string lireTout(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs a program to its end and collects status and output. Both streams go to files, not pipes,
// so a long output cannot block the child while the parent sits in waitpid. That wait has no time
// limit: a caller that fears a hang brings its own, as the dire test does with timeout.
Resultat lancer(const std::string& programme, const std::vector<std::string>& arguments,
                const fs::path& dossier, bool sansDroits) {
    // Apart from dossier, so that the captures do not show up among the files the program sees or
    // leaves there.
    Dossier captures;
    const fs::path out = captures / "stdout", err = captures / "stderr";
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // The casts only satisfy exec's signature: the strings are not written to.
        std::vector<char*> argv{const_cast<char*>(programme.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 127 is what a shell returns for a command it cannot find. _exit matters: a plain exit
        // would flush stdio buffers copied from the parent and run its exit handlers a second
        // time.
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
            chdir(dossier.c_str()) != 0)
            _exit(127);
        // Dropping rights makes sense only for root; under another user the flag changes nothing
        // and execv below is used.
        if (sansDroits && geteuid() == 0) {
            // Opened while still root: the build tree may lie where nobody
            // cannot go (a root's clone in /root, mode 0700).
            const int fd = open(programme.c_str(), O_RDONLY | O_CLOEXEC);
            // The group goes first: once the user is no longer root, setgid would be denied. The
            // descriptor opened before that still gives access to the program. As it closes on
            // exec, this way suits binaries, not scripts with a #! line, whose interpreter could
            // not reopen it.
            if (fd < 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(127);
            fexecve(fd, argv.data(), environ);
            _exit(127);
        }
        execv(programme.c_str(), argv.data());
        _exit(127);
    }
    int etat = 0;
    waitpid(pid, &etat, 0);
    Resultat r;
    // 0 to 255 for a normal exit, -1 for a death by signal, so a crash cannot be taken for an
    // error status.
    r.statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
    r.sortie = lireTout(out);
    r.erreurs = lireTout(err);
    return r;
}

// Starts a program without waiting for it, with one stream on a pipe: stdout if sortie is true,
// else stderr. The other goes to /dev/null. The pipe's own descriptors close on exec, but the copy
// dup2 makes stays open, so the program holds just the stream it writes to.
EnFond::EnFond(const std::string& programme, const std::vector<std::string>& arguments, const fs::path& dossier,
               bool sortie) {
    int tube[2];
    if (pipe2(tube, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        // A group of its own lets kill(-pid_) reach the program's children too, without touching
        // the test runner.
        setpgid(0, 0);
        std::vector<char*> argv{const_cast<char*>(programme.c_str())};
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int in = open("/dev/null", O_RDONLY);
        const int rien = open("/dev/null", O_WRONLY);
        if (in < 0 || rien < 0 || dup2(in, 0) < 0 || dup2(sortie ? tube[1] : rien, 1) < 0 ||
            dup2(sortie ? rien : tube[1], 2) < 0 ||
            chdir(dossier.c_str()) != 0)
            _exit(127);
        execv(programme.c_str(), argv.data());
        _exit(127);
    }
    // Without the parent's call, a signal to the group could be sent before the child had created
    // it. When the child has already done so, this call is of no consequence.
    setpgid(pid_, pid_);  // either side may come first
    // While the parent kept a write end, the stream would never report its end.
    close(tube[1]);
    fluxFd_ = tube[0];
}

// Ends whatever still runs, stopped or not, and reaps it. With fini_ set the process is already
// reaped and its number may belong to another, so no signal is sent.
EnFond::~EnFond() {
    if (!fini_) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fluxFd_ >= 0) close(fluxFd_);
}

// Reads what the stream holds, waiting up to attenteMs for it; false once it is closed.
bool EnFond::lireFlux(int attenteMs) {
    if (fluxFd_ < 0) return false;
    pollfd p{fluxFd_, POLLIN, 0};
    // Silence counts as still open: true does not promise that text_ grew. The same goes for a
    // poll cut short by a signal.
    if (poll(&p, 1, attenteMs) <= 0) return true;
    char bloc[4096];
    const ssize_t n = read(fluxFd_, bloc, sizeof bloc);
    if (n < 0 && errno == EINTR) return true;
    // End of stream comes only after the bytes left in the pipe have been read. The descriptor is
    // then set to -1, which later calls and the destructor test.
    if (n <= 0) {
        close(fluxFd_);
        fluxFd_ = -1;
        return false;
    }
    texte_.append(bloc, static_cast<std::size_t>(n));
    return true;
}

namespace {
using Horloge = std::chrono::steady_clock;
// The cast brings fractional seconds to the clock's own ticks, as a time_point of doubles would
// not convert back implicitly.
Horloge::time_point echeance(double secondes) {
    return Horloge::now() + std::chrono::duration_cast<Horloge::duration>(std::chrono::duration<double>(secondes));
}
}  // namespace

// Looks at complete lines only and moves lu_ past each one, matching or not, so lines must be
// awaited in the order they are printed. With "a\nbc\nd" and debut "b", lu_ goes from 0 to 2,
// matches, and stops at 5; "d" waits for its newline.
bool EnFond::attendreLigne(const std::string& debut, double secondes) {
    const auto fin = echeance(secondes);
    while (true) {
        for (std::size_t n; (n = texte_.find('\n', lu_)) != std::string::npos; lu_ = n + 1)
            if (texte_.compare(lu_, debut.size(), debut) == 0) {
                lu_ = n + 1;
                return true;
            }
        // Waits in slices of 100 ms at most, so the deadline is noticed soon after it passes.
        // Fresh text is searched before the next read, and so the last lines before the stream
        // closes still count.
        if (Horloge::now() >= fin || !lireFlux(100)) return false;
    }
}

// Freezes the whole group once an entry whose name starts with debut appears in dossier, and
// returns its path, or an empty path if none came. The program runs on between the event and the
// signal, so the entry may be gone by then: the caller must check, and must send SIGCONT if it
// wants the program to finish.
fs::path EnFond::arreterALApparition(const fs::path& dossier, const std::string& debut, double secondes) {
    // The watch is set before the folder is listed: an entry created between the two is then seen
    // by one or the other. Non-blocking, so that the reading loop ends when the events run out.
    const int veille = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (veille < 0) throw std::runtime_error("inotify_init1");
    if (inotify_add_watch(veille, dossier.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        close(veille);
        throw std::runtime_error("inotify_add_watch " + dossier.string());
    }
    const auto fin = echeance(secondes);
    fs::path trouve;
    // Already there, or told by the watch (the stream is read on the way,
    // so that the program never waits on a full pipe).
    for (const auto& f : fs::directory_iterator(dossier))
        if (f.path().filename().string().compare(0, debut.size(), debut) == 0) trouve = f.path();
    while (trouve.empty() && Horloge::now() < fin) {
        pollfd p[2] = {{veille, POLLIN, 0}, {fluxFd_, POLLIN, 0}};
        if (poll(p, fluxFd_ >= 0 ? 2 : 1, 100) < 0 && errno != EINTR) break;
        // Events vary in size, a header followed by len bytes of padded name, so the loop steps by
        // both. The alignment is what lets the buffer be read as inotify_event.
        alignas(inotify_event) char tampon[4096];
        for (ssize_t n; (n = read(veille, tampon, sizeof tampon)) > 0;)
            for (char* q = tampon; q < tampon + n; q += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(q)->len) {
                const auto* e = reinterpret_cast<inotify_event*>(q);
                if (e->len && std::string(e->name).compare(0, debut.size(), debut) == 0) trouve = dossier / e->name;
            }
        if (!trouve.empty()) break;
        // A closed stream does not prove that the program has ended; waitpid decides, and if it
        // still runs the watch goes on.
        if (p[1].revents && !lireFlux(0)) {
            int etat;
            if (waitpid(pid_, &etat, WNOHANG) == pid_) {
                fini_ = true;
                break;
            }
        }
    }
    if (!trouve.empty()) kill(-pid_, SIGSTOP);
    close(veille);
    return trouve;
}

// Returns the raw wait status, not the exit code: 0 is a clean success, but exit(1) reads as 256
// until WEXITSTATUS is applied. -1 means the time ran out and the program still runs.
int EnFond::attendreFin(double secondes) {
    const auto fin = echeance(secondes);
    while (Horloge::now() < fin) {
        int etat;
        if (waitpid(pid_, &etat, WNOHANG) == pid_) {
            fini_ = true;
            // Collects what the program wrote just before ending, so that texte() is complete.
            while (lireFlux(0)) {
            }
            return etat;
        }
        // Reading while waiting keeps the program from blocking on a full pipe. Once the stream is
        // closed lireFlux returns at once, and the sleep keeps the loop from spinning.
        if (!lireFlux(20)) usleep(20000);
    }
    return -1;
}

// Lists the living members of the program's group by walking /proc. A process may vanish between
// the listing and the reading; it is then skipped. Zombies are left out, since they have ended and
// only wait to be reaped.
std::vector<pid_t> EnFond::groupe() const {
    std::vector<pid_t> vivants;
    for (const auto& p : fs::directory_iterator("/proc")) {
        const std::string nom = p.path().filename();
        if (nom.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(p.path() / "stat");
        std::string ligne;
        if (!std::getline(f, ligne)) continue;
        // pid (command) state ppid pgrp ...: the command may hold spaces.
        const auto parenthese = ligne.rfind(')');
        if (parenthese == std::string::npos) continue;
        // Reading starts after the last parenthesis: "512 (a b) S 1 500" gives state S, parent 1
        // and group 500, so 512 is kept when pid_ is 500.
        std::istringstream champs(ligne.substr(parenthese + 1));
        char etat;
        long parent, groupe;
        if (champs >> etat >> parent >> groupe && groupe == pid_ && etat != 'Z')
            vivants.push_back(static_cast<pid_t>(std::stol(nom)));
    }
    return vivants;
}

// Catches a program in the middle of its work. With moment, it returns once that line is printed,
// the program still running. Without it, the program is returned stopped, with its unfinished
// voice in neuf. On failure it returns null with the reason in erreur, and the destructor of
// EnFond ends what was started.
std::unique_ptr<EnFond> surprendre(const std::string& programme, const std::vector<std::string>& arguments,
                                   const fs::path& dossier, bool sortie, const char* moment, const fs::path& voix,
                                   const std::map<std::string, std::string>& ancienne, fs::path& neuf,
                                   std::string& erreur) {
    neuf.clear();
    for (int fois = 0; fois < 10; ++fois) {
        auto enCours = std::make_unique<EnFond>(programme, arguments, dossier, sortie);
        if (moment) {
            if (enCours->attendreLigne(moment)) return enCours;
            erreur = std::string("no line ") + moment + "\n" + enCours->texte();
            return nullptr;
        }
        neuf = enCours->arreterALApparition(voix.parent_path(), voix.filename().string() + ".neuf-");
        if (neuf.empty()) {
            erreur = "ended before its new voice appeared\n" + enCours->texte();
            return nullptr;
        }
        // The stop may come too late, when the new folder has already left its temporary name.
        // Such a run is let go to its end, the old voice is put back and another attempt made, ten
        // in all.
        if (fs::exists(neuf)) return enCours;
        kill(-enCours->pid(), SIGCONT);
        const int etat = enCours->attendreFin();
        if (etat != 0) {
            erreur = "status " + std::to_string(etat) + " once let go\n" + enCours->texte();
            return nullptr;
        }
        // The run that slipped through may have changed the voice, so it is rebuilt from ancienne:
        // every attempt starts from the same files.
        fs::remove_all(voix);
        fs::create_directories(voix);
        for (const auto& [nom, octets] : ancienne) {
            std::ofstream f(voix / nom, std::ios::binary);
            f << octets;
            if (!f) throw std::runtime_error("cannot put back " + (voix / nom).string());
        }
    }
    erreur = "never stopped before the new voice was in place";
    return nullptr;
}

// Tells whether a signal sent to the process as a whole is still waiting, as it does while the
// process is stopped or blocks it. The line holds a hexadecimal mask where signal n is bit n-1:
// SIGTERM, 15, shows as 4000. A process that is gone gives false.
bool signalEnAttente(pid_t pid, int signal) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string ligne; std::getline(f, ligne);)
        if (ligne.rfind("ShdPnd:", 0) == 0) return (std::stoull(ligne.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Mode 0555 on the folder alone: entries can no longer be added, removed or renamed, but existing
// files keep their own rights. Root is not held by it. The destructor of Dossier undoes it before
// cleaning up.
void lectureSeule(const fs::path& dossier) {
    fs::permissions(dossier, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// A file that cannot be opened gives an untouched Son. Otherwise samples are interleaved 16-bit
// values, so 100 stereo frames give 200 of them, and lu is true only if all were read.
Son lireSon(const fs::path& fichier) {
    Son s;
    SF_INFO info{};
    SNDFILE* f = sf_open(fichier.c_str(), SFM_READ, &info);
    if (!f) return s;
    s.format = info.format;
    s.frequence = info.samplerate;
    s.canaux = info.channels;
    s.trames = info.frames;
    s.echantillons.resize(static_cast<std::size_t>(info.frames * info.channels));
    s.lu = sf_read_short(f, s.echantillons.data(), static_cast<sf_count_t>(s.echantillons.size())) ==
           static_cast<sf_count_t>(s.echantillons.size());
    sf_close(f);
    return s;
}

// Takes samples on the 16-bit scale and divides by 32768 for libsndfile's range of -1 to 1: 16384
// becomes 0.5. Each value is repeated on every channel, and writing counts in frames, hence
// x.size() rather than trames.size().
bool ecrireSon(const fs::path& fichier, const std::vector<double>& x, int frequence, int format, int canaux) {
    SF_INFO info{};
    info.samplerate = frequence;
    info.channels = canaux;
    info.format = format;
    SNDFILE* f = sf_open(fichier.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<double> trames;
    for (double v : x)
        for (int c = 0; c < canaux; ++c) trames.push_back(v / 32768.0);
    const bool ecrit = sf_writef_double(f, trames.data(), static_cast<sf_count_t>(x.size())) ==
                       static_cast<sf_count_t>(x.size());
    // The file is closed first, so a short write does not leave it open.
    return sf_close(f) == 0 && ecrit;
}

// voxcat's pairing rule, once: calls f(i, unit) for every byte of the text,
// with the name of the unit that byte calls for ("ab", " "), or "" for none.
template <class F>
static void parcourirTexte(const std::string& texte, F f) {
    // The first letter of a pair, held until its second comes; 0 when none is. A space drops it,
    // other bytes leave it: "a,b" calls for "ab", while "a b" calls only for " ".
    char tenue = 0;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        std::string unite;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (tenue) unite = {tenue, c};
            tenue = tenue ? 0 : c;
        } else if (c == ' ') {
            unite = " ";
            tenue = 0;
        }
        if (!f(i, unite)) return;
    }
}

// Case is kept and a letter left without a partner is lost: "Il a" gives "Il" and " ".
std::vector<std::string> unitesAppelees(const std::string& texte) {
    std::vector<std::string> unites;
    parcourirTexte(texte, [&](std::size_t, const std::string& u) {
        if (!u.empty()) unites.push_back(u);
        return true;
    });
    return unites;
}

// The trace expected for a text, cut right after the line of the unites-th unit: "ab c" with 1
// gives the lines for 97 and 98, then "passemoi est ab.dp". The cast keeps bytes above 127
// positive.
std::string traceVoxcat(const std::string& texte, std::size_t unites) {
    std::string t;
    std::size_t n = 0;
    parcourirTexte(texte, [&](std::size_t i, const std::string& u) {
        const auto c = static_cast<unsigned char>(texte[i]);
        if (c != '\n') t += "lettre debut est " + std::to_string(c) + "\n";
        if (!u.empty()) t += "passemoi est " + u + ".dp\n";
        return u.empty() || ++n < unites;
    });
    return t;
}

// Lays a voice out under the names the trace uses: the space unit becomes " .dp", and each pair
// gets links for its three other spellings, as Ab, aB and AB for ab. Units the voice lacks are
// passed over, though their links are still made. The folder must not hold these links yet, or
// create_symlink throws.
void disposerVoix(const fs::path& voix, const fs::path& dossier) {
    fs::create_directories(dossier);
    std::error_code absent;
    fs::copy_file(voix / "espace.dp", dossier / " .dp", absent);
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b) {
            const std::string paire{a, b};
            fs::copy_file(voix / (paire + ".dp"), dossier / (paire + ".dp"), absent);
            const char A = static_cast<char>(a - 'a' + 'A'), B = static_cast<char>(b - 'a' + 'A');
            for (const std::string& autre : {std::string{A, b}, std::string{a, B}, std::string{A, B}})
                fs::create_symlink(paire + ".dp", dossier / (autre + ".dp"));
        }
}

// Builds a string from byte values, zero included: octets({0, 255}) has a length of 2, where a C
// literal would end at the NUL.
std::string octets(std::initializer_list<int> valeurs) {
    std::string s;
    for (int v : valeurs) s += static_cast<char>(v);
    return s;
}

}  // namespace essai
