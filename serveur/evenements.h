// SPDX-License-Identifier: GPL-3.0-or-later
// Wyoming's events on a byte stream: a JSON header line, its extra data, its payload.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace voxcat {

// One event: a JSON header line {"type", "data", "data_length",
// "payload_length"}, then data_length bytes of JSON merged over its data,
// then payload_length bytes of payload.
struct Evenement {
    std::string type;
    nlohmann::json donnees = nlohmann::json::object();
    std::string charge;
};

// What a reader takes at most: a header line, its extra data, its payload.
struct LimitesWyoming {
    std::size_t ligneMax = 64 * 1024;
    std::size_t donneesMax = 1024 * 1024;
    std::size_t chargeMax = 8 * 1024 * 1024;
};

// Reads events from a source of bytes. lire fills at most n bytes and
// returns how many, 0 at the end of the stream, -1 on a failure (a time out).
class LecteurWyoming {
public:
    using Lire = std::function<long(char*, std::size_t)>;
    explicit LecteurWyoming(Lire lire, LimitesWyoming limites = {});

    enum class Resultat { evenement, fin, faute };
    // The next event; fin when the stream ends between two events; faute
    // with why for anything else (a header too long or not JSON, a length
    // that is not a count or past the limits, a stream that ends inside an
    // event). After a faute the stream is not to be read further.
    Resultat lire(Evenement& e, std::string& erreur);

private:
    bool remplir();
    bool prendre(std::size_t n, std::string& vers);
    Lire lire_;
    LimitesWyoming limites_;
    std::string tampon_;
    std::size_t debut_ = 0;
    bool fin_ = false;
};

// The bytes of an event on the wire.
std::string ecrireEvenement(const std::string& type, const nlohmann::json& donnees, const std::string& charge = {});

}  // namespace voxcat
