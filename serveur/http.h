// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP side of the server: OpenAI's POST /v1/audio/speech, the voices, the server's health.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace voxcat {

class Moteur;

struct ReglagesHttp {
    std::string cle;                // a bearer key every request must give; empty for none
    std::size_t corpsMax = 1 << 20;  // bytes of a request's body
    int corpsSecondes = 10;          // to receive a whole body
};

class ServeurHttp {
public:
    ServeurHttp(Moteur& moteur, const ReglagesHttp& r);
    ~ServeurHttp();
    // Binds HOST:PORT (PORT 0: any free port); the port bound, or -1 with why.
    int lier(const std::string& adresse, std::string& erreur);
    // Serves until arreter.
    bool servir();
    void arreter();

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

}  // namespace voxcat
