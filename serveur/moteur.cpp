// SPDX-License-Identifier: GPL-3.0-or-later
// The server's engine: voices read once, a bounded queue of requests, threads that render them.
#include "moteur.h"

#include <malloc.h>

#include <algorithm>
#include <fstream>

namespace voxcat {

namespace {

// What a voice's LICENCE file says it is under, as an SPDX name.
std::string licenceDe(const std::string& dossier, LieuVoix lieu) {
    std::ifstream f(dossier + "/LICENCE");
    if (!f) return lieu == LieuVoix::installee ? "GPL-3.0-or-later" : "";  // the installed voices without one are voxcat's own
    std::string ligne, tout;
    for (int k = 0; k < 200 && std::getline(f, ligne); ++k) tout += ligne + ' ';
    if (tout.find("Attribution-ShareAlike 3.0") != std::string::npos || tout.find("CCPL") != std::string::npos)
        return "CC-BY-SA-3.0";
    if (tout.find("GNU GENERAL PUBLIC LICENSE") != std::string::npos) return "GPL-3.0-or-later";
    return "";
}

std::string attributionDe(const std::string& dossier) {
    std::ifstream f(dossier + "/ATTRIBUTION");
    std::string ligne;
    while (std::getline(f, ligne))
        if (!ligne.empty()) return ligne;
    return "";
}

}  // namespace

bool Tache::suivant(std::vector<std::int16_t>& son, std::string& e) {
    std::unique_lock<std::mutex> l(verrou);
    change.wait(l, [&] { return !pieces.empty() || fini; });
    if (!pieces.empty()) {
        son = std::move(pieces.front());
        pieces.pop_front();
        echantillons -= son.size();
        change.notify_all();
        return true;
    }
    e = erreur;
    return false;
}

void Tache::abandonner() {
    std::lock_guard<std::mutex> l(verrou);
    arret = true;
    pieces.clear();
    echantillons = 0;
    change.notify_all();
}

Moteur::Moteur(const Limites& limites) : limites_(limites) {}

Moteur::~Moteur() {
    {
        std::lock_guard<std::mutex> l(verrou_);
        fin_ = true;
        for (auto& t : attente_) {
            std::lock_guard<std::mutex> lt(t->verrou);
            t->fini = true;
            t->erreur = "serveur arrêté";
            t->change.notify_all();
        }
        attente_.clear();
    }
    travail_.notify_all();
    for (std::thread& f : fils_) f.join();
}

bool Moteur::demarrer(std::string& avertissements) {
    avertissements.clear();
    for (const VoixTrouvee& v : listerVoix()) {
        if (!v.defaut.empty()) {
            avertissements += "voix " + v.nom + " laissée : " + v.defaut + "\n";
            continue;
        }
        auto s = std::make_unique<VoixServie>();
        s->nom = v.nom;
        s->dossier = v.dossier;
        s->lieu = v.lieu;
        s->voix = std::make_unique<VoixEnMemoire>();
        Faute faute;
        std::string erreur;
        if (!s->voix->charger(v.dossier, faute) || !preparerVoix(v.dossier, erreur)) {
            avertissements += "voix " + v.nom + " laissée : " + (erreur.empty() ? messageFaute(faute) : erreur + "\n");
            continue;
        }
        s->licence = licenceDe(v.dossier, v.lieu);
        s->attribution = attributionDe(v.dossier);
        voix_.push_back(std::move(s));
    }
    if (voix_.empty()) return false;
    const VoixTrouvee d = chercherVoixParDefaut();
    for (const auto& v : voix_)
        if (v->dossier == d.dossier || v->nom == d.nom) defaut_ = v.get();
    if (!defaut_) defaut_ = voix_.front().get();
    unsigned n = limites_.fils ? limites_.fils : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned k = 0; k < n; ++k) fils_.emplace_back([this] { travailler(); });
    return true;
}

const VoixServie* Moteur::trouver(const std::string& nom) const {
    if (!defautDeNom(nom).empty()) return nullptr;
    for (const auto& v : voix_)
        if (v->nom == nom) return v.get();
    return nullptr;
}

std::string Moteur::noms() const {
    std::string s;
    for (const auto& v : voix_) s += (s.empty() ? "" : ", ") + v->nom;
    return s;
}

std::shared_ptr<Tache> Moteur::lancer(const VoixServie& voix, std::string texte, const Reglages& r,
                                      std::string& erreur, GenreTexte genre) {
    if (texte.size() > limites_.texteMax) {
        erreur = std::string(texteTropLong) + " : " + std::to_string(texte.size()) + " octets, au plus " +
                 std::to_string(limites_.texteMax);
        return nullptr;
    }
    auto t = std::make_shared<Tache>();
    t->voix = &voix;
    t->texte = std::move(texte);
    t->reglages = r;
    t->genre = genre;
    t->enAvance = limites_.echantillonsEnAvance;
    t->limite = std::chrono::steady_clock::now() + limites_.dureeMax;
    {
        std::lock_guard<std::mutex> l(verrou_);
        if (attente_.size() >= limites_.attenteMax) {
            erreur = serveurOccupe;
            return nullptr;
        }
        attente_.push_back(t);
    }
    travail_.notify_one();
    return t;
}

void Moteur::travailler() {
    for (;;) {
        std::shared_ptr<Tache> t;
        {
            std::unique_lock<std::mutex> l(verrou_);
            travail_.wait(l, [&] { return fin_ || !attente_.empty(); });
            if (fin_) return;
            t = std::move(attente_.front());
            attente_.pop_front();
            ++occupes_;
        }
        rendre(*t);
        t.reset();
        std::lock_guard<std::mutex> l(verrou_);
        // The last request of a busy spell gives its memory back to the system.
        if (--occupes_ == 0 && attente_.empty()) malloc_trim(0);
    }
}

void Moteur::rendre(Tache& t) {
    std::string erreur;
    bool depasse = false;
    const auto recevoir = [&](const std::vector<std::int16_t>& son, double) {
        std::unique_lock<std::mutex> l(t.verrou);
        // A reader that does not keep up holds the rendering back, to its time limit.
        t.change.wait_until(l, t.limite, [&] { return t.arret || t.echantillons < t.enAvance; });
        if (t.arret) return false;
        if (std::chrono::steady_clock::now() >= t.limite) {
            depasse = true;
            return false;
        }
        t.pieces.push_back(son);
        t.echantillons += son.size();
        t.change.notify_all();
        return true;
    };
    Diction diction;
    diction.genre = t.genre;
    diction.arret = &t.arret;
    bool ok = !t.arret && direDocument(*t.voix->voix, t.texte, t.reglages, recevoir, erreur, nullptr, diction);
    std::lock_guard<std::mutex> l(t.verrou);
    if (depasse) ok = false, erreur = tempsDepasse;
    if (!ok && erreur.empty()) erreur = "arrêté";
    t.fini = true;
    if (!ok) t.erreur = erreur;
    t.change.notify_all();
}

}  // namespace voxcat
