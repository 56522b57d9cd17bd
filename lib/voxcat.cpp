// SPDX-License-Identifier: GPL-3.0-or-later
// libvoxcat: the C entry to the one pipeline (direDocument), for programs that speak without running dire.
#include "voxcat/voxcat.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "discours.h"
#include "dossier.h"
#include "memoire.h"
#include "prosodie.h"

struct voxcat_voix {
    voxcat::VoixEnMemoire voix;
    voxcat::Reglages reglages;
    std::atomic<bool> arret{false};
    std::string erreur;
};

namespace {

char* copie(const std::string& s) {
    char* c = static_cast<char*>(std::malloc(s.size() + 1));
    if (c) std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

void dire(char** erreur, const std::string& s) {
    if (erreur) *erreur = copie(s);
}

// The voices beside the library, not beside the program that loaded it:
// PREFIX/share/voxcat/voix from PREFIX/lib/TRIPLET (installed, or a package
// unpacked anywhere), BUILD/share/voxcat/voix from BUILD/lib; else where the
// package puts them. The library's path is resolved first: with /lib a link
// to /usr/lib, the loader may name it /lib/TRIPLET/libvoxcat.so.1.
void trouverLesVoix() {
    static std::once_flag fait;
    std::call_once(fait, [] {
        namespace fs = std::filesystem;
        std::string voix = VOXCAT_DONNEES;
        static const char repere = 0;
        Dl_info info;
        if (dladdr(&repere, &info) && info.dli_fname && *info.dli_fname) {
            std::error_code e;
            const fs::path ici = fs::canonical(info.dli_fname, e).parent_path();
            for (const char* relatif : {VOXCAT_DONNEES_RELATIVES, "../share/voxcat/voix"}) {
                if (e) break;
                const fs::path d = fs::weakly_canonical(ici / relatif, e);
                if (!e && fs::is_directory(d, e)) {
                    voix = d.string();
                    break;
                }
                e.clear();
            }
        }
        voxcat::fixerDossierDesVoix(voix);
    });
}

}  // namespace

extern "C" {

const char* voxcat_version(void) { return VOXCAT_VERSION; }

voxcat_voix* voxcat_ouvrir(const char* nom, char** erreur) {
    if (erreur) *erreur = nullptr;
    try {
        trouverLesVoix();
        const voxcat::VoixTrouvee v = nom && *nom ? voxcat::chercherVoix(nom) : voxcat::chercherVoixParDefaut();
        if (v.lieu == voxcat::LieuVoix::inconnue) {
            dire(erreur, v.nom + " n'est ni un dossier ni le nom d'une voix");
            return nullptr;
        }
        if (!v.defaut.empty()) {
            dire(erreur, "la voix " + v.nom + " est inutilisable : " + v.defaut + ", dans " + v.dossier);
            return nullptr;
        }
        auto voix = std::make_unique<voxcat_voix>();
        voxcat::Faute faute;
        if (!voix->voix.charger(v.dossier, faute, true)) {
            std::string m = voxcat::messageFaute(faute);
            while (!m.empty() && m.back() == '\n') m.pop_back();
            dire(erreur, m);
            return nullptr;
        }
        return voix.release();
    } catch (const std::exception& e) {
        dire(erreur, e.what());
        return nullptr;
    }
}

void voxcat_fermer(voxcat_voix* voix) { delete voix; }

int voxcat_regler(voxcat_voix* voix, double vitesse, double hauteur, double volume) {
    const auto dans = [](double x, double a, double b) { return x >= a && x <= b; };  // NaN is in no range
    if (!voix || !dans(vitesse, voxcat::vitesseMin, voxcat::vitesseMax) ||
        !dans(hauteur, voxcat::hauteurMin, voxcat::hauteurMax) || !dans(volume, voxcat::volumeMin, voxcat::volumeMax))
        return -1;
    voix->reglages.vitesse = vitesse;
    voix->reglages.hauteur = hauteur;
    voix->reglages.volume = volume;
    return 0;
}

int voxcat_dire(voxcat_voix* voix, const char* texte, voxcat_recevoir_son son, voxcat_recevoir_mot mot,
                void* donnee) {
    if (!voix) return -1;
    voix->erreur.clear();
    voix->arret = false;
    if (!texte) {
        voix->erreur = "pas de texte";
        return -1;
    }
    try {
        voxcat::Diction d;
        d.arret = &voix->arret;
        if (mot)
            d.mot = [&](const voxcat::MotDit& m) {
                const voxcat_mot c = {m.debut, m.fin, m.texte.c_str()};
                mot(&c, donnee);
            };
        bool arrete = false;
        voxcat::Faute faute;
        const bool dit = voxcat::direDocument(
            voix->voix, texte, voix->reglages,
            [&](const std::vector<std::int16_t>& s, double) {
                if (!son || voix->arret) return !voix->arret;
                if (son(s.data(), s.size(), donnee)) return true;
                arrete = true;
                return false;
            },
            voix->erreur, &faute, d);
        if (dit) return arrete || voix->arret ? 1 : 0;
        if (faute.genre != voxcat::Faute::aucune) voix->erreur = voxcat::messageFaute(faute);
        while (!voix->erreur.empty() && voix->erreur.back() == '\n') voix->erreur.pop_back();
        return -1;
    } catch (const std::exception& e) {
        voix->erreur = e.what();
        return -1;
    }
}

void voxcat_arreter(voxcat_voix* voix) {
    if (voix) voix->arret = true;
}

const char* voxcat_erreur(const voxcat_voix* voix) { return voix ? voix->erreur.c_str() : ""; }

char* voxcat_lister_voix(void) {
    try {
        trouverLesVoix();
        std::string s;
        for (const voxcat::VoixTrouvee& v : voxcat::listerVoix())
            if (v.defaut.empty())
                s += v.nom + '\t' + (v.lieu == voxcat::LieuVoix::personnelle ? "personnelle" : "installée") + '\n';
        return copie(s);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void voxcat_liberer(void* p) { std::free(p); }

}  // extern "C"
