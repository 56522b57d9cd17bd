// SPDX-License-Identifier: GPL-3.0-or-later
// The Wyoming protocol, as Home Assistant speaks it: events read and written on a byte stream, a text-to-speech service over them.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "evenements.h"

namespace voxcat {

class Moteur;

// A Wyoming text-to-speech conversation over a connection, until its end,
// a faute or a failed write: describe, synthesize, the streaming form. lire
// as LecteurWyoming takes it; ecrire sends all its bytes or returns false.
void servirWyoming(Moteur& moteur, const LecteurWyoming::Lire& lire,
                   const std::function<bool(const char*, std::size_t)>& ecrire);

// Listens where uri says (tcp://HOST:PORT, unix://PATH; stdio:// is served
// by servirWyoming on standard input and output) and serves each
// connection on a thread of its own, until arret. False with why it cannot
// listen. pret, when given, is called once listening, with the port bound (0 for unix).
bool ecouterWyoming(Moteur& moteur, const std::string& uri, const std::atomic<bool>& arret, std::string& erreur,
                    const std::function<void(int)>& pret = {});

}  // namespace voxcat
