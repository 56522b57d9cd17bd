// SPDX-License-Identifier: GPL-3.0-or-later
// The acoustic target: each phoneme's occurrences grouped by a context tree over their edge cepstra, each phone's distances to the groups.
#include "acoustique.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fichier.h"
#include "reechantillonnage.h"
#include "spectre.h"

namespace voxcat {

namespace {

const std::string nomFichier = "voxcat-acoustique";
// The most a file may hold: far over what an index of maxOctetsIndex has room for.
constexpr std::size_t maxOctetsAcoustique = std::size_t{256} << 20;

// What the trees ask: everything but the phoneme itself (one tree each) and
// what the database cannot know (whether its texts ask).
std::vector<Trait> traitsAcoustiques() {
    std::vector<Trait> t;
    for (int k = 0; k < nombreTraits; ++k)
        if (k != traitPhoneme && k != traitClasse && k != traitQuestion) t.push_back(static_cast<Trait>(k));
    return t;
}

// Groups of at least this many occurrences, each split taking at least this
// share of the phoneme's spread away.
// Chosen by how near the groups of half the recordings come to the other half's phones.
constexpr std::size_t feuilleMin = 6;
constexpr double gainMin = 0.005;
constexpr int profondeurMax = 14;

constexpr int trames = dimensionAcoustique / dimensionCepstre;
// The middle weighs three times each edge: the steady part is most of a
// phone's frames (on the leave-one-out set 28.52 against 28.65 for equal
// weights, 28.97 for the edges alone).
constexpr double poidsTrames[trames] = {1, 3, 1};

// The weighted mean of the frames' distances.
double ecart(const float* a, const float* b) {
    double t = 0, poids = 0;
    for (int c = 0; c < trames; ++c) {
        double s = 0;
        for (int k = 0; k < dimensionCepstre; ++k) {
            const double d = a[c * dimensionCepstre + k] - b[c * dimensionCepstre + k];
            s += d * d;
        }
        t += poidsTrames[c] * std::sqrt(s);
        poids += poidsTrames[c];
    }
    return t / poids;
}

}  // namespace

bool decrireBase(const BaseVoix& base, const std::string& dossier, std::vector<float>& descriptions,
                 std::string& erreur) {
    descriptions.assign(base.phones.size() * dimensionAcoustique, 0.0f);
    BaseVoix ici = base;
    ici.dossier = dossier;
    const AnalyseMel analyse;
    std::vector<float> son, a16;
    for (std::size_t r = 0; r < base.enregistrements.size(); ++r) {
        const EnregistrementBase& e = base.enregistrements[r];
        if (!lireEnregistrement(ici, r, son, erreur)) return false;
        if (base.frequence == analyse.frequence) a16.swap(son);
        else if (!reechantillonner(son, base.frequence, analyse.frequence, a16, erreur)) return false;
        const std::vector<double> c = cepstresMel(std::vector<double>(a16.begin(), a16.end()), analyse);
        const long n = static_cast<long>(c.size()) / analyse.nombre;
        for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i) {
            const PhoneBase& p = base.phones[i];
            float* x = &descriptions[static_cast<std::size_t>(i) * dimensionAcoustique];
            for (int k = 0; k < dimensionCepstre; ++k) {
                x[k] = p.cepstre[0][k];
                x[2 * dimensionCepstre + k] = p.cepstre[1][k];
                x[dimensionCepstre + k] = 0.5f * (p.cepstre[0][k] + p.cepstre[1][k]);
            }
            if (n == 0) continue;
            // The frame whose centre lies nearest the phone's middle.
            const double milieu = 0.5 * (p.debut + p.fin) * analyse.frequence / base.frequence;
            const long t = std::clamp(std::lround((milieu - analyse.longueur / 2.0) / analyse.avance), 0L, n - 1);
            for (int k = 0; k < dimensionCepstre && k < analyse.nombre; ++k)
                x[dimensionCepstre + k] = static_cast<float>(c[static_cast<std::size_t>(t * analyse.nombre + k)]);
        }
    }
    return true;
}

Acoustique construireAcoustique(const BaseVoix& base, const std::vector<float>& descriptions) {
    Acoustique a;
    const std::size_t noms = base.noms.size();
    const int pause = base.numero(nomPause);
    a.arbres.resize(noms);
    a.echelles.assign(noms, 0.0f);
    a.rangees.assign(base.phones.size(), Acoustique::aucuneRangee);
    const std::vector<Contexte> contextes = contextesBase(base);
    std::vector<std::vector<std::uint32_t>> parNom(noms);
    for (std::uint32_t i = 0; i < base.phones.size(); ++i) parNom[base.phones[i].nom].push_back(i);
    ReglagesArbre reglages;
    reglages.feuilleMin = feuilleMin;
    reglages.gainMin = gainMin;
    reglages.profondeurMax = profondeurMax;
    reglages.traits = traitsAcoustiques();
    for (std::size_t k = 0; k < noms; ++k) {
        a.arbres[k].dimension = dimensionAcoustique;
        if (static_cast<int>(k) == pause || parNom[k].empty()) continue;
        std::vector<Contexte> c;
        std::vector<float> x(parNom[k].size() * dimensionAcoustique);
        for (std::size_t m = 0; m < parNom[k].size(); ++m) {
            c.push_back(contextes[parNom[k][m]]);
            std::copy_n(&descriptions[static_cast<std::size_t>(parNom[k][m]) * dimensionAcoustique], dimensionAcoustique,
                        &x[m * dimensionAcoustique]);
        }
        a.arbres[k] = construireArbre(c, x, dimensionAcoustique, reglages);
        const ArbreRegression& arbre = a.arbres[k];
        const std::size_t l = static_cast<std::size_t>(arbre.feuilles());
        std::vector<double> d(parNom[k].size() * l);
        double plus = 0;
        for (std::size_t m = 0; m < parNom[k].size(); ++m)
            for (std::size_t f = 0; f < l; ++f)
                plus = std::max(plus, d[m * l + f] = ecart(&x[m * dimensionAcoustique], arbre.centre(static_cast<int>(f))));
        // One byte each, the largest 255; a byte's worth counted in the
        // phoneme's own spread (its occurrences' mean distance to their
        // group's centre): a noisy fricative's spectrum weighs no more than a vowel's.
        const float echelle = plus > 0 ? static_cast<float>(plus / 255) : 1.0f;
        double etendue = 0;
        for (std::size_t m = 0; m < parNom[k].size(); ++m) etendue += d[m * l + static_cast<std::size_t>(arbre.feuille(c[m]))];
        etendue /= static_cast<double>(parNom[k].size());
        a.echelles[k] = etendue > 0 ? static_cast<float>(echelle / etendue) : echelle;
        for (std::size_t m = 0; m < parNom[k].size(); ++m) {
            a.rangees[parNom[k][m]] = static_cast<std::uint32_t>(a.distances.size());
            for (std::size_t f = 0; f < l; ++f)
                a.distances.push_back(static_cast<std::uint8_t>(std::min(255.0, std::round(d[m * l + f] / echelle))));
        }
    }
    return a;
}

std::string ecrireAcoustique(const Acoustique& a, const BaseVoix& base) {
    std::string o = ligneVersion(nomFichier, versionAcoustique);
    ajouterEntier(o, base.phones.size(), 4);
    ajouterEntier(o, base.noms.size(), 4);
    for (const std::string& n : base.noms) {
        ajouterEntier(o, n.size(), 1);
        o += n;
    }
    // Rows by name, in the index's order of phones.
    std::vector<std::vector<std::uint32_t>> parNom(base.noms.size());
    for (std::uint32_t i = 0; i < base.phones.size(); ++i)
        if (a.rangees[i] != Acoustique::aucuneRangee) parNom[base.phones[i].nom].push_back(i);
    for (std::size_t k = 0; k < base.noms.size(); ++k) {
        ajouterEntier(o, parNom[k].size(), 4);
        ecrireArbre(a.arbres[k], o);
        ajouterReel(o, a.echelles[k]);
        const auto l = static_cast<std::size_t>(a.arbres[k].feuilles());
        for (std::uint32_t i : parNom[k]) o.append(reinterpret_cast<const char*>(&a.distances[a.rangees[i]]), l);
    }
    return o;
}

bool lireAcoustique(const std::string& octets, const BaseVoix& base, Acoustique& a, std::string& raison) {
    a = Acoustique{};
    std::size_t position = 0;
    if (!lireLigneVersion(octets, nomFichier, versionAcoustique, position, raison)) return false;
    LectureOctets l{octets, position};
    const auto tronque = [&] {
        a = Acoustique{};
        raison = "tronqué";
        return false;
    };
    const std::uint64_t phones = l.entier(4), nbNoms = l.entier(4);
    if (!l.ok) return tronque();
    if (phones != base.phones.size() || nbNoms != base.noms.size()) {
        raison = std::to_string(phones) + " phonèmes et " + std::to_string(nbNoms) + " noms, l'index en a " +
                 std::to_string(base.phones.size()) + " et " + std::to_string(base.noms.size());
        return false;
    }
    for (std::uint64_t k = 0; k < nbNoms; ++k) {
        const auto n = static_cast<std::size_t>(l.entier(1));
        if (!l.ok || l.reste() < n) return tronque();
        if (octets.compare(l.i, n, base.noms[k]) != 0) {
            raison = "le nom " + std::to_string(k) + " n'est pas celui de l'index (" + base.noms[k] + ")";
            return false;
        }
        l.i += n;
    }
    std::vector<std::uint32_t> parNom(nbNoms, 0);
    for (const PhoneBase& p : base.phones) ++parNom[p.nom];
    const int pause = base.numero(nomPause);
    a.arbres.resize(nbNoms);
    a.echelles.resize(nbNoms);
    a.rangees.assign(base.phones.size(), Acoustique::aucuneRangee);
    std::vector<std::uint32_t> debuts(nbNoms);
    for (std::uint64_t k = 0; k < nbNoms; ++k) {
        const std::string quel = "le phonème " + base.noms[k];
        const std::uint64_t m = l.entier(4);
        if (!l.ok) return tronque();
        const std::uint32_t attendu = static_cast<int>(k) == pause ? 0 : parNom[k];
        if (m != attendu) {
            raison = quel + " : " + std::to_string(m) + " occurrences, l'index en a " + std::to_string(attendu);
            a = Acoustique{};
            return false;
        }
        std::string r;
        if (!lireArbre(octets, l.i, a.arbres[k], r, dimensionAcoustique)) {
            raison = quel + " : " + r;
            a = Acoustique{};
            return false;
        }
        const ArbreRegression& arbre = a.arbres[k];
        if (arbre.dimension != dimensionAcoustique || (m > 0) != (arbre.feuilles() > 0)) {
            raison = quel + " : un arbre qui ne décrit pas ses occurrences";
            a = Acoustique{};
            return false;
        }
        a.echelles[k] = l.reel();
        if (!l.ok) return tronque();
        if (!std::isfinite(a.echelles[k]) || a.echelles[k] < 0 || a.echelles[k] > 1e4f) {
            raison = quel + " : échelle hors des bornes";
            a = Acoustique{};
            return false;
        }
        const std::uint64_t taille = m * static_cast<std::uint64_t>(arbre.feuilles());
        if (taille > l.reste()) return tronque();
        debuts[k] = static_cast<std::uint32_t>(a.distances.size());
        a.distances.insert(a.distances.end(), octets.begin() + static_cast<long>(l.i),
                           octets.begin() + static_cast<long>(l.i + taille));
        l.i += taille;
    }
    if (l.reste() != 0) {
        a = Acoustique{};
        raison = "des octets en trop après les arbres";
        return false;
    }
    // Each phone's row, its phoneme's rows in the index's order.
    for (std::uint32_t i = 0; i < base.phones.size(); ++i) {
        const std::uint16_t k = base.phones[i].nom;
        if (static_cast<int>(k) == pause) continue;
        a.rangees[i] = debuts[k];
        debuts[k] += static_cast<std::uint32_t>(a.arbres[k].feuilles());
    }
    return true;
}

bool ecrireFichierAcoustique(const std::string& dossier, const BaseVoix& base, std::string& erreur) {
    const std::string chemin = dossier + "/" + fichierAcoustique;
    std::vector<float> descriptions;
    if (!decrireBase(base, dossier, descriptions, erreur)) return false;
    return ecrireFichierArbres(chemin, ecrireAcoustique(construireAcoustique(base, descriptions), base), erreur);
}

bool chargerAcoustique(const std::string& dossier, const BaseVoix& base, Acoustique& a, std::string& erreur) {
    a = Acoustique{};
    if (base.vide()) return true;
    const std::string chemin = dossier + "/" + fichierAcoustique;
    std::string octets, raison;
    if (!lireFichierArbres(chemin, maxOctetsAcoustique, octets, erreur)) return false;
    if (!lireAcoustique(octets, base, a, raison)) {
        erreur = messageFichier(chemin, raison);
        return false;
    }
    return true;
}

}  // namespace voxcat
