// SPDX-License-Identifier: GPL-3.0-or-later
// sd_voxcat run as speech-dispatcher runs it: commands written to its input, replies, events and audio read back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "outils_test.h"

namespace essai {

// One thing the module said: a reply or event line, or an audio block decoded.
struct Dit {
    std::string ligne;
    std::vector<std::int16_t> audio;
    bool estAudio = false;
};

class Conversation {
public:
    // Starts sd_voxcat (or programme, a copy of it) with VOXCAT_VOIX=voix,
    // its standard error kept in a file; with memoire, its address space is
    // held to that many bytes.
    explicit Conversation(const std::string& voix, const std::string& programme = SD_VOXCAT_BIN,
                          std::size_t memoire = 0);
    ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Writes to the module's input; false once it cannot (the module is gone).
    bool envoyer(const std::string& octets);
    // SPEAK (or CHAR, KEY...) with its data block, dots escaped as the server does.
    bool message(const std::string& commande, const std::string& texte);
    // INIT and the server's audio, both answered as they should be.
    void commencer();

    // Everything said from now until the line fin comes (included), or the
    // time runs out (then the last element is no line fin).
    std::vector<Dit> jusqua(const std::string& fin, double secondes = 20);
    // Whatever comes within that time.
    std::vector<Dit> pendant(double secondes);

    // The module's resident memory now, in kB (VmRSS); -1 once it is gone.
    long residente() const;

    void fermerEntree();
    void fermerSortie();
    // The exit status once the module ended (-1: killed by a signal or still
    // running after the time).
    int statut(double secondes = 10);
    std::string erreurs() const;
    // What the module left in its working directory and TMPDIR (one
    // directory), but its log.
    std::vector<std::string> fichiers() const;

private:
    Dossier dossier_;
    pid_t pid_ = -1;
    int entree_ = -1, sortie_ = -1;
    std::string tampon_;
    int samplesAnnonces_ = -1;

    // Moves what the buffer holds whole into dits; true when fin was among them.
    bool decouper(std::vector<Dit>& dits, const std::string& fin);
};

// The audio of what was said, joined; the lines alone.
std::vector<std::int16_t> audio(const std::vector<Dit>& dits);
std::vector<std::string> lignes(const std::vector<Dit>& dits);
// The lines with each run of audio blocks as one "AUDIO" entry.
std::vector<std::string> deroulement(const std::vector<Dit>& dits);

}  // namespace essai
