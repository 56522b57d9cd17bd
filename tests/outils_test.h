// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests that run the real programs in a fresh temporary working directory.
#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace essai {

namespace fs = std::filesystem;

// A fresh temporary directory, removed with everything in it at the end of the test.
class Dossier {
public:
    Dossier();
    ~Dossier();
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;

    const fs::path& chemin() const { return chemin_; }
    fs::path operator/(const std::string& nom) const { return chemin_ / nom; }
    void ecrire(const std::string& nom, const std::string& octets) const;
    std::string lire(const std::string& nom) const;
    bool existe(const std::string& nom) const;

private:
    fs::path chemin_;
};

struct Resultat {
    int statut = -1;      // exit status, or -1 when the program did not exit normally
    std::string sortie;   // standard output
    std::string erreurs;  // standard error
};

// Runs the program with these arguments in dossier, standard input from /dev/null.
// sansDroits runs it as the user nobody when the tests run as root, so that
// file permissions hold for it as they would for a user.
Resultat lancer(const std::string& programme, const std::vector<std::string>& arguments,
                const fs::path& dossier, bool sansDroits = false);

// A program run in the background in dossier, in a process group of its own,
// standard input from /dev/null, standard error (or with sortie standard
// output) read line by line and the other stream thrown away, so that a test
// can wait for a moment of its work and signal it there. Killed with its
// group (SIGKILL) if still running at the end.
class EnFond {
public:
    EnFond(const std::string& programme, const std::vector<std::string>& arguments, const fs::path& dossier,
           bool sortie = false);
    ~EnFond();
    EnFond(const EnFond&) = delete;
    EnFond& operator=(const EnFond&) = delete;

    pid_t pid() const { return pid_; }

    // Waits up to secondes for a line of the stream read that begins with
    // debut; false when the program closes it (it ended) or time runs out.
    bool attendreLigne(const std::string& debut, double secondes = 120);

    // Waits up to secondes for a file whose name begins with debut to appear
    // in dossier, watching the directory, and stops the program's group
    // (SIGSTOP) the moment it sees it. The file's path, or empty when the program ended or
    // time ran out first.
    fs::path arreterALApparition(const fs::path& dossier, const std::string& debut, double secondes = 120);

    // Waits up to secondes for the end (standard error read meanwhile): the
    // status as waitpid gives it, or -1 when it is still running.
    int attendreFin(double secondes = 120);

    // The stream read, as read so far.
    const std::string& texte() const { return texte_; }

    // The processes of the program's group still alive (a zombie waiting
    // for a parent that does not reap it is not).
    std::vector<pid_t> groupe() const;
    bool groupeVivant() const { return !groupe().empty(); }

private:
    bool lireFlux(int attenteMs);

    pid_t pid_ = -1;
    int fluxFd_ = -1;
    bool fini_ = false;
    std::string texte_;
    std::size_t lu_ = 0;  // how far attendreLigne has looked
};

// A voice build caught at a moment of its work, to be signalled there:
// started in dossier as EnFond starts it, then either a line of its stream
// that begins with moment is seen, or, for a null moment, its new voice
// appears beside voix (voix.neuf-PID) and its group is stopped (SIGSTOP).
// The new voice may be written whole before the watch sees it (on a file
// system in memory, within a millisecond): the build is then let finish, voix
// is put back as ancienne (its files and their bytes), and the moment is
// tried again, up to ten times. The build caught, with the new voice's path
// in neuf for a null moment; null, with what went wrong and what the build
// said in erreur, when it ended or failed first.
std::unique_ptr<EnFond> surprendre(const std::string& programme, const std::vector<std::string>& arguments,
                                   const fs::path& dossier, bool sortie, const char* moment, const fs::path& voix,
                                   const std::map<std::string, std::string>& ancienne, fs::path& neuf,
                                   std::string& erreur);

// Whether signal waits in the process pid, sent to it and not yet taken
// (a stopped process keeps it so).
bool signalEnAttente(pid_t pid, int signal);

// A directory the program can read but not write, even when the tests run as root.
void lectureSeule(const fs::path& dossier);

// A WAV file as libsndfile reads it.
struct Son {
    bool lu = false;
    int format = 0, frequence = 0, canaux = 0;
    std::int64_t trames = 0;
    std::vector<std::int16_t> echantillons;
};
Son lireSon(const fs::path& fichier);
// Writes x, samples on the 16-bit scale each copied to every channel, as
// libsndfile writes it, not our own writer; false when it cannot.
bool ecrireSon(const fs::path& fichier, const std::vector<double>& x, int frequence = 44100,
               int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16, int canaux = 1);

// The units voxcat calls for a text, in order, by its pairing rule: ASCII
// letters two by two as the text writes them ("Ab"), " " for a space, which
// drops an odd letter; every other byte is passed over.
std::vector<std::string> unitesAppelees(const std::string& texte);

// The trace voxcat prints for a text by that rule, up to and including the
// line of its unitesth unit (all of them by default).
std::string traceVoxcat(const std::string& texte, std::size_t unites = SIZE_MAX);

// A voice directory laid out in dossier under every name voxcat asks for: the
// units aa.dp..zz.dp copied, each other case of a pair a link to its
// lowercase unit, "espace.dp" as " .dp". Units missing from the voice are
// left out (their links dangle).
void disposerVoix(const fs::path& voix, const fs::path& dossier);

// An environment variable set (or, with null, unset) for the programs a test
// runs, put back as it was at the end of the scope.
class Environnement {
public:
    Environnement(const char* nom, const char* valeur);
    ~Environnement();
    Environnement(const Environnement&) = delete;
    Environnement& operator=(const Environnement&) = delete;

private:
    std::string nom_, avant_;
    bool avait_ = false;
};

// Bytes from a list of values, for fixtures written as numbers.
std::string octets(std::initializer_list<int> valeurs);

}  // namespace essai
