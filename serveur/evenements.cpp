// SPDX-License-Identifier: GPL-3.0-or-later
// Wyoming's event reader and writer, bounded wherever a peer says how much follows.
#include "evenements.h"

#include <cstdint>

namespace voxcat {

namespace {

constexpr const char* versionWyoming = "1.7.2";

// A count of bytes in a header: absent (0), or a whole number from 0 to max.
bool lireLongueur(const nlohmann::json& entete, const char* cle, std::size_t max, std::size_t& n,
                  std::string& erreur) {
    n = 0;
    const auto it = entete.find(cle);
    if (it == entete.end() || it->is_null()) return true;
    if (!it->is_number_unsigned()) {
        erreur = std::string(cle) + " n'est pas un nombre d'octets";
        return false;
    }
    const auto v = it->get<std::uint64_t>();
    if (v > max) {
        erreur = std::string(cle) + " de " + std::to_string(v) + " octets, au plus " + std::to_string(max);
        return false;
    }
    n = static_cast<std::size_t>(v);
    return true;
}

}  // namespace

LecteurWyoming::LecteurWyoming(Lire lire, LimitesWyoming limites) : lire_(std::move(lire)), limites_(limites) {}

bool LecteurWyoming::remplir() {
    if (fin_) return false;
    if (debut_ > 0 && debut_ >= tampon_.size() / 2) {
        tampon_.erase(0, debut_);
        debut_ = 0;
    }
    char bloc[65536];
    const long n = lire_(bloc, sizeof bloc);
    if (n <= 0) {
        fin_ = true;
        return false;
    }
    tampon_.append(bloc, static_cast<std::size_t>(n));
    return true;
}

bool LecteurWyoming::prendre(std::size_t n, std::string& vers) {
    while (tampon_.size() - debut_ < n)
        if (!remplir()) return false;
    vers.assign(tampon_, debut_, n);
    debut_ += n;
    return true;
}

LecteurWyoming::Resultat LecteurWyoming::lire(Evenement& e, std::string& erreur) {
    e = Evenement{};
    std::size_t nl;
    std::size_t cherche = debut_;
    for (;;) {
        nl = tampon_.find('\n', cherche);
        if (nl != std::string::npos && nl == debut_) {  // blank lines between events
            cherche = ++debut_;
            continue;
        }
        if (nl != std::string::npos) break;
        cherche = tampon_.size();
        if (tampon_.size() - debut_ > limites_.ligneMax) {
            erreur = "en-tête de plus de " + std::to_string(limites_.ligneMax) + " octets";
            return Resultat::faute;
        }
        const std::size_t avant = debut_;
        if (!remplir()) {
            if (tampon_.size() == debut_) return Resultat::fin;
            erreur = "flux coupé au milieu d'un en-tête";
            return Resultat::faute;
        }
        cherche -= avant - debut_;  // the buffer may have moved down
    }
    if (nl - debut_ > limites_.ligneMax) {
        erreur = "en-tête de plus de " + std::to_string(limites_.ligneMax) + " octets";
        return Resultat::faute;
    }
    const nlohmann::json entete = nlohmann::json::parse(tampon_.begin() + static_cast<long>(debut_),
                                                        tampon_.begin() + static_cast<long>(nl), nullptr, false);
    debut_ = nl + 1;
    if (entete.is_discarded() || !entete.is_object()) {
        erreur = "en-tête qui n'est pas un objet JSON";
        return Resultat::faute;
    }
    const auto type = entete.find("type");
    if (type == entete.end() || !type->is_string() || type->get_ref<const std::string&>().empty()) {
        erreur = "en-tête sans type";
        return Resultat::faute;
    }
    e.type = type->get<std::string>();
    if (const auto d = entete.find("data"); d != entete.end() && !d->is_null()) {
        if (!d->is_object()) {
            erreur = "data n'est pas un objet";
            return Resultat::faute;
        }
        e.donnees = *d;
    }
    std::size_t nDonnees, nCharge;
    if (!lireLongueur(entete, "data_length", limites_.donneesMax, nDonnees, erreur) ||
        !lireLongueur(entete, "payload_length", limites_.chargeMax, nCharge, erreur))
        return Resultat::faute;
    if (nDonnees) {
        std::string texte;
        if (!prendre(nDonnees, texte)) {
            erreur = "flux coupé avant la fin des données annoncées";
            return Resultat::faute;
        }
        const nlohmann::json plus = nlohmann::json::parse(texte, nullptr, false);
        if (plus.is_discarded() || !plus.is_object()) {
            erreur = "données qui ne sont pas un objet JSON";
            return Resultat::faute;
        }
        e.donnees.update(plus);
    }
    if (nCharge && !prendre(nCharge, e.charge)) {
        erreur = "flux coupé avant la fin de la charge annoncée";
        return Resultat::faute;
    }
    return Resultat::evenement;
}

std::string ecrireEvenement(const std::string& type, const nlohmann::json& donnees, const std::string& charge) {
    // The data after the header line, as the reference clients write it.
    const std::string d = donnees.is_null() || donnees.empty() ? std::string() : donnees.dump();
    nlohmann::json entete = {{"type", type}, {"version", versionWyoming}};
    if (!d.empty()) entete["data_length"] = d.size();
    if (!charge.empty()) entete["payload_length"] = charge.size();
    std::string s = entete.dump();
    s += '\n';
    s += d;
    s += charge;
    return s;
}

}  // namespace voxcat
