// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody model against recordings it did not see: the database cut in folds by recording, each fold predicted
// by trees grown on the others, errors beside the simplest guesses (each phoneme's mean, its median length in place).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base.h"
#include "contexte.h"
#include "modeleprosodique.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: modeleprosodique-bench [--plis N] [--feuille-duree N] [--feuille-f0 N] [--gain X] "
                 "[--profondeur N] VOIX\n");
    return 2;
}

double mediane(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct Erreurs {
    double carres = 0;
    long n = 0;
    void ajouter(double e) { carres += e * e, ++n; }
    double rms() const { return n ? std::sqrt(carres / n) : 0; }
};

}  // namespace

int main(int argc, char* argv[]) {
    int plis = 5;
    voxcat::ReglagesProsodie reglages;
    int a = 1;
    for (; a + 1 < argc && argv[a][0] == '-'; a += 2) {
        const std::string o = argv[a];
        if (o == "--plis") plis = std::max(2, std::atoi(argv[a + 1]));
        else if (o == "--feuille-duree") reglages.duree.feuilleMin = static_cast<std::size_t>(std::atoi(argv[a + 1]));
        else if (o == "--feuille-f0") reglages.f0.feuilleMin = static_cast<std::size_t>(std::atoi(argv[a + 1]));
        else if (o == "--gain") reglages.duree.gainMin = reglages.f0.gainMin = std::atof(argv[a + 1]);
        else if (o == "--profondeur") reglages.duree.profondeurMax = reglages.f0.profondeurMax = std::atoi(argv[a + 1]);
        else return usage();
    }
    if (argc - a != 1) return usage();
    voxcat::BaseVoix base;
    std::string erreur;
    if (!voxcat::chargerBase(argv[a], base, erreur) || base.vide()) {
        std::fprintf(stderr, "modeleprosodique-bench: %s\n", erreur.empty() ? "no database" : erreur.c_str());
        return 1;
    }
    const std::vector<voxcat::Contexte> contextes = voxcat::contextesBase(base);
    const std::vector<voxcat::ProsodiePhone> mesures = voxcat::prosodieBase(base);
    const auto pause = static_cast<std::uint16_t>(base.numero(voxcat::nomPause));
    Erreurs f0Modele, f0Phoneme, dureeModele, dureePlace;
    std::vector<double> finalesModele, finalesPlace;  // predicted over real length, phrase-final vowels
    long feuillesDuree = 0, feuillesF0 = 0;
    for (int pli = 0; pli < plis; ++pli) {
        // The fold's recordings said by no one: their phones are pauses.
        voxcat::BaseVoix b = base;
        std::vector<bool> tenu(base.phones.size());
        for (std::size_t r = 0; r < b.enregistrements.size(); ++r) {
            if (static_cast<int>(r % plis) != pli) continue;
            const auto& e = b.enregistrements[r];
            for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i) {
                tenu[i] = b.phones[i].nom != pause;
                b.phones[i].nom = pause;
            }
        }
        const voxcat::ModeleProsodie m = voxcat::apprendreProsodie(b, voxcat::contextesBase(b), reglages);
        feuillesDuree += m.duree.feuilles(), feuillesF0 += m.f0.feuilles();
        // The simplest guesses from the same phones: each phoneme's mean
        // pitch, its median length inside a stretch and at its end.
        std::map<int, std::vector<double>> hauteurs, durees[2];
        for (std::size_t i = 0; i < b.phones.size(); ++i) {
            if (b.phones[i].nom == pause || mesures[i].duree == 0) continue;
            const bool fin = contextes[i][voxcat::traitPhoneGroupeFin] == 0;
            durees[fin][b.phones[i].nom].push_back(mesures[i].duree);
            if (mesures[i].voise & 2) hauteurs[b.phones[i].nom].push_back(mesures[i].demiTons[1]);
        }
        std::map<int, double> hauteur, duree[2];
        for (auto& [k, v] : hauteurs) {
            double s = 0;
            for (double x : v) s += x;
            hauteur[k] = s / static_cast<double>(v.size());
        }
        for (int f = 0; f < 2; ++f)
            for (auto& [k, v] : durees[f]) duree[f][k] = mediane(v);
        for (std::size_t i = 0; i < base.phones.size(); ++i) {
            if (!tenu[i] || mesures[i].duree == 0) continue;
            const int nom = base.phones[i].nom;
            const voxcat::ProsodiePhone p = m.predire(contextes[i]);
            const bool fin = contextes[i][voxcat::traitPhoneGroupeFin] == 0;
            const double enPlace = duree[fin].count(nom) ? duree[fin][nom] : duree[1 - fin][nom];
            dureeModele.ajouter(p.duree - mesures[i].duree);
            dureePlace.ajouter(enPlace - mesures[i].duree);
            if (fin && voxcat::classePhoneme(base.noms[nom]) == 0) {
                finalesModele.push_back(std::exp(p.duree - mesures[i].duree));
                finalesPlace.push_back(std::exp(enPlace - mesures[i].duree));
            }
            if ((mesures[i].voise & p.voise & 2) && hauteur.count(nom)) {
                f0Modele.ajouter(p.demiTons[1] - mesures[i].demiTons[1]);
                f0Phoneme.ajouter(hauteur[nom] - mesures[i].demiTons[1]);
            }
        }
    }
    std::printf("%d folds by recording; trees of %.0f and %.0f leaves (duration, F0)\n", plis,
                static_cast<double>(feuillesDuree) / plis, static_cast<double>(feuillesF0) / plis);
    std::printf("F0 in the middle over the recording's key, RMS semitones: model %.2f, each phoneme's mean %.2f (%ld phones)\n", f0Modele.rms(),
                f0Phoneme.rms(), f0Modele.n);
    std::printf("ln duration, RMS: model %.3f, each phoneme's median in place %.3f (%ld phones)\n", dureeModele.rms(),
                dureePlace.rms(), dureeModele.n);
    std::printf("phrase-final vowels, predicted over real (median): model %.2f, median in place %.2f (%zu)\n",
                mediane(finalesModele), mediane(finalesPlace), finalesModele.size());
    return 0;
}
