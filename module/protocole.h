// SPDX-License-Identifier: GPL-3.0-or-later
// speech-dispatcher's output module protocol, read line by line, apart from the speaking.
#pragma once

#include <string>
#include <vector>

#include "canal.h"

namespace voxcat {

// What a message asks to say.
struct Message {
    enum Genre { texte, caractere, touche, icone } genre = texte;
    std::string contenu;  // SSML for texte; the character, key or icon name otherwise
};

struct VoixDecrite {
    std::string nom, langue, variante;
};

// The speaking side, as the protocol drives it. Replies are the protocol's;
// events (701 to 705) are the speaking side's, written to the same Canal.
class Orateur {
public:
    virtual ~Orateur() = default;
    // INIT: false when the module cannot speak; etat says why, or what is ready.
    virtual bool initialiser(std::string& etat) = 0;
    virtual std::vector<VoixDecrite> voix() const = 0;
    // One SET line. A setting or value the module cannot use is logged and
    // left out: the server sends every setting before each message, and one
    // it does not know must not keep the message from being said.
    virtual void regler(const std::string& nom, const std::string& valeur) = 0;
    // Ends the message being said, as a new one does, and tells whether this
    // one says anything: false for a text of only punctuation or a script the
    // voice does not read, which is refused rather than sent as no sound.
    virtual bool aQuoiDire(const Message& message) = 0;
    // Starts speaking and returns at once; the events follow on the Canal.
    virtual void parler(Message message) = 0;
    virtual void arreter() = 0;     // STOP: silence at once, 703
    virtual void suspendre() = 0;   // PAUSE: stop at the next index mark, 704
    virtual void terminer() = 0;    // QUIT or the server gone: nothing left running
};

// Serves the protocol on entree (a file descriptor) until QUIT or the end of
// input, replying on canal. Returns the exit status: 0 after QUIT or the end
// of input, 1 when INIT failed, 2 when the server's pipe broke.
int servir(int entree, Canal& canal, Orateur& orateur);

// The longest message kept, and the longest line: a longer one is read to
// its end and refused, its memory given back.
constexpr std::size_t messageMaximal = 16u << 20;

// A message past this size has its memory given back to the system once it
// is read, and again once it is said: the heap otherwise keeps what it held.
constexpr std::size_t grandMessage = 1u << 20;

}  // namespace voxcat
