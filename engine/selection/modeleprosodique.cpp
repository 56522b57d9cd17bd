// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody model: each phone's length and melody measured in the database, two trees over their contexts, their file.
#include "modeleprosodique.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "faute.h"
#include "fichier.h"

namespace voxcat {

namespace {

const std::string nomFichier = "voxcat-prosodie";
constexpr std::size_t maxOctets = std::size_t{16} << 20;
// The middle's F0: the marks within this much of the phone's middle, one
// voiced stretch (marks closer than a period of f0Min), at least two periods.
constexpr double demiFenetre = 0.015;   // s
constexpr double periodeMax = 1.0 / 50;  // s
// What a leaf may say: speech's lengths and pitches, far on either side.
constexpr float dureeMinLn = -9.3f;      // ln(0.1 ms)
constexpr float dureeMaxLn = 2.4f;       // ln(11 s): past what the index allows a phone
constexpr float demiTonsMin = -36;       // three octaves under the key, and over it
constexpr float demiTonsMax = 36;

float demiTons(double hz) { return hz > 0 ? static_cast<float>(12 * std::log2(hz)) : 0.0f; }

// Whether a trait names a phone (its value a number among the names).
bool nommeUnPhone(Trait t) {
    return t == traitPhoneme || t == traitAvant || t == traitApres || t == traitAvant2 || t == traitApres2;
}

bool arbreConforme(const ArbreRegression& a, int dimension, std::uint32_t noms, float bas, float haut,
                   std::string& raison) {
    if (a.noeuds.empty()) return true;
    if (a.dimension != dimension) {
        raison = "arbre de dimension " + std::to_string(a.dimension) + " au lieu de " + std::to_string(dimension);
        return false;
    }
    for (const NoeudArbre& n : a.noeuds) {
        if (n.feuille >= 0 || !nommeUnPhone(n.question.trait) || n.question.auPlus) continue;
        if (n.question.valeur < -1 || n.question.valeur >= static_cast<int>(noms)) {
            raison = "question sur le phonème " + std::to_string(n.question.valeur) + ", que l'index n'a pas";
            return false;
        }
    }
    for (float v : a.centres)
        if (!(v >= bas && v <= haut)) {
            raison = "valeur de feuille hors de la parole (" + std::to_string(v) + ")";
            return false;
        }
    return true;
}

}  // namespace

std::vector<ProsodiePhone> prosodieBase(const BaseVoix& base) { return prosodieBase(base, nullptr); }

std::vector<ProsodiePhone> prosodieBase(const BaseVoix& base, const std::vector<float>* bords) {
    std::vector<ProsodiePhone> p(base.phones.size());
    const int pause = base.numero(nomPause);
    const double frequence = base.frequence;
    std::vector<float> milieux;
    std::vector<double> periodes;
    for (const EnregistrementBase& e : base.enregistrements) {
        const auto premiere = base.marques.begin() + e.premiereMarque;
        const auto derniere = premiere + e.marques;
        auto curseur = premiere;
        for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i) {
            const PhoneBase& q = base.phones[i];
            if (static_cast<int>(q.nom) == pause || q.fin <= q.debut) continue;
            ProsodiePhone& r = p[i];
            r.duree = static_cast<float>(std::log((q.fin - q.debut) / frequence));
            r.demiTons[0] = bords ? bords[0][i] : demiTons(q.f0[0]);
            r.demiTons[2] = bords ? bords[1][i] : demiTons(q.f0[1]);
            // The middle's periods from the marks around it.
            const double milieu = 0.5 * (q.debut + q.fin);
            const double a = std::max<double>(q.debut, milieu - demiFenetre * frequence);
            const double b = std::min<double>(q.fin, milieu + demiFenetre * frequence);
            // The first mark from a: the phones follow each other, so it is
            // walked to from the last phone's, searched for only behind it.
            const auto debut = static_cast<std::uint32_t>(std::ceil(a));
            if (curseur != premiere && *(curseur - 1) >= debut) curseur = std::lower_bound(premiere, curseur, debut);
            while (curseur != derniere && *curseur < debut) ++curseur;
            auto m = curseur;
            periodes.clear();
            for (; m != derniere && m + 1 != derniere && *(m + 1) <= b; ++m) {
                const double t = static_cast<double>(*(m + 1) - *m);
                if (t > 0 && t < periodeMax * frequence) periodes.push_back(t);
            }
            if (periodes.size() >= 2) {
                std::nth_element(periodes.begin(), periodes.begin() + static_cast<long>(periodes.size() / 2), periodes.end());
                r.demiTons[1] = demiTons(frequence / periodes[periodes.size() / 2]);
            }
        }
        // The key: the median of the middles.
        milieux.clear();
        for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i)
            if (p[i].demiTons[1] > 0) milieux.push_back(p[i].demiTons[1]);
        float cle = 0;
        if (!milieux.empty()) {
            std::nth_element(milieux.begin(), milieux.begin() + static_cast<long>(milieux.size() / 2), milieux.end());
            cle = milieux[milieux.size() / 2];
        }
        for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i)
            for (int k = 0; k < 3; ++k) {
                float& v = p[i].demiTons[k];
                if (v > 0 && cle > 0) p[i].voise |= static_cast<std::uint8_t>(1 << k), v -= cle;
                else v = 0;
            }
    }
    return p;
}

ProsodiePhone ModeleProsodie::predire(const Contexte& c) const {
    ProsodiePhone p;
    const int d = duree.feuille(c);
    if (d >= 0) p.duree = duree.centre(d)[0];
    const int f = f0.feuille(c);
    if (f >= 0) {
        for (int k = 0; k < 3; ++k) p.demiTons[k] = f0.centre(f)[k];
        p.voise = 7;
    }
    return p;
}

ReglagesProsodie::ReglagesProsodie() {
    // Lengths follow their context closely (ln RMS 0.35 against 0.50 for
    // each phoneme's median in place, bench/modeleprosodique.cpp); pitch much
    // less (3.5 semitones against 3.9), its leaves kept large.
    duree.feuilleMin = 10;
    duree.gainMin = 0.0001;
    duree.profondeurMax = 14;
    f0.feuilleMin = 50;
    f0.gainMin = 0.0003;
    f0.profondeurMax = 14;
}

ModeleProsodie apprendreProsodie(const BaseVoix& base, const std::vector<Contexte>& contextes,
                                 const ReglagesProsodie& reglages) {
    ModeleProsodie m;
    m.noms = static_cast<std::uint32_t>(base.noms.size());
    const std::vector<ProsodiePhone> p = prosodieBase(base);
    std::vector<Contexte> cd, cf;
    std::vector<float> vd, vf;
    for (std::size_t i = 0; i < p.size() && i < contextes.size(); ++i) {
        if (p[i].duree == 0) continue;
        cd.push_back(contextes[i]);
        vd.push_back(p[i].duree);
        // The melody of a phone voiced in its middle; an edge the tracker
        // found unvoiced takes the middle's value.
        if (!(p[i].voise & 2)) continue;
        cf.push_back(contextes[i]);
        for (int k = 0; k < 3; ++k) vf.push_back((p[i].voise >> k & 1) ? p[i].demiTons[k] : p[i].demiTons[1]);
    }
    m.duree = construireArbre(cd, vd, 1, reglages.duree);
    m.f0 = construireArbre(cf, vf, 3, reglages.f0);
    return m;
}

std::string ecrireProsodie(const ModeleProsodie& m) {
    std::string o = ligneVersion(nomFichier, versionProsodie);
    ajouterEntier(o, m.noms, 4);
    ecrireArbre(m.duree, o);
    ecrireArbre(m.f0, o);
    return o;
}

bool lireProsodie(const std::string& octets, const BaseVoix& base, ModeleProsodie& m, std::string& raison) {
    m = ModeleProsodie{};
    std::size_t i = 0;
    if (!lireLigneVersion(octets, nomFichier, versionProsodie, i, raison)) return false;
    LectureOctets l{octets, i};
    const std::uint64_t noms = l.entier(4);
    if (!l.ok) {
        raison = "tronqué";
        return false;
    }
    if (noms != base.noms.size()) {
        raison = "fait pour un index de " + std::to_string(noms) + " phonèmes, celui-ci en a " +
                 std::to_string(base.noms.size());
        return false;
    }
    i = l.i;
    ModeleProsodie lu;
    lu.noms = static_cast<std::uint32_t>(noms);
    if (!lireArbre(octets, i, lu.duree, raison, 1) || !lireArbre(octets, i, lu.f0, raison, 3)) return false;
    if (i != octets.size()) {
        raison = std::to_string(octets.size() - i) + " octets de trop après les arbres";
        return false;
    }
    if (!arbreConforme(lu.duree, 1, lu.noms, dureeMinLn, dureeMaxLn, raison) ||
        !arbreConforme(lu.f0, 3, lu.noms, demiTonsMin, demiTonsMax, raison))
        return false;
    if (lu.vide() != base.phones.empty()) {
        raison = lu.vide() ? "sans arbre de durées pour un index qui a des phones" : "arbres pour un index vide";
        return false;
    }
    m = std::move(lu);
    return true;
}

bool ecrireFichierProsodie(const std::string& dossier, const BaseVoix& base, std::string& erreur) {
    const std::string chemin = dossier + "/" + fichierProsodie;
    return ecrireFichierArbres(chemin, ecrireProsodie(apprendreProsodie(base, contextesBase(base))), erreur);
}

bool chargerProsodie(const std::string& dossier, const BaseVoix& base, ModeleProsodie& m, std::string& erreur) {
    m = ModeleProsodie{};
    if (base.vide()) return true;
    const std::string nom = dossier + "/" + fichierProsodie;
    std::string octets, raison;
    if (!lireFichierArbres(nom, maxOctets, octets, erreur)) return false;
    if (!lireProsodie(octets, base, m, raison)) {
        erreur = messageFichier(nom, raison);
        return false;
    }
    return true;
}

}  // namespace voxcat
