// SPDX-License-Identifier: GPL-3.0-or-later
// The regression tree: greedy splits by the sum of squares they take away, and its checked bytes.
#include "arbre.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "faute.h"
#include "fichier.h"

namespace voxcat {

namespace {

constexpr std::uint8_t traitFeuille = 255;
constexpr std::size_t octetsNoeud = 1 + 1 + 2 + 4 + 4;

// The sums a set of targets needs for its centre and its sum of squares.
struct Sommes {
    double poids = 0;
    std::size_t nombre = 0;
    std::vector<double> s;
    explicit Sommes(int d = 0) : s(static_cast<std::size_t>(d), 0.0) {}
    void ajouter(const float* x, double w) {
        poids += w;
        ++nombre;
        for (std::size_t k = 0; k < s.size(); ++k) s[k] += w * x[k];
    }
    void ajouter(const Sommes& o) {
        poids += o.poids;
        nombre += o.nombre;
        for (std::size_t k = 0; k < s.size(); ++k) s[k] += o.s[k];
    }
    // |S|^2 / W: the sum of squares is sum w|x|^2 less this.
    double explique() const {
        if (poids <= 0) return 0;
        double n = 0;
        for (double v : s) n += v * v;
        return n / poids;
    }
};

}  // namespace

int ArbreRegression::feuille(const Contexte& c) const {
    if (noeuds.empty()) return -1;
    std::size_t i = 0;
    // Children come after their parent, so this ends within noeuds.size() steps.
    while (noeuds[i].feuille < 0) i = static_cast<std::size_t>(noeuds[i].question.repond(c) ? noeuds[i].oui : noeuds[i].non);
    return noeuds[i].feuille;
}

ArbreRegression construireArbre(const std::vector<Contexte>& contextes, const std::vector<float>& cibles, int dimension,
                                const ReglagesArbre& reglages, const std::vector<float>* poids) {
    ArbreRegression a;
    a.dimension = dimension;
    const std::size_t n = contextes.size();
    if (n == 0 || dimension <= 0 || cibles.size() != n * static_cast<std::size_t>(dimension)) return a;
    const auto w = [&](std::size_t k) { return poids ? static_cast<double>((*poids)[k]) : 1.0; };
    const auto x = [&](std::size_t k) { return cibles.data() + k * static_cast<std::size_t>(dimension); };
    std::vector<Trait> traits = reglages.traits;
    if (traits.empty())
        for (int t = 0; t < nombreTraits; ++t) traits.push_back(static_cast<Trait>(t));
    const auto sommes = [&](const std::vector<std::size_t>& membres) {
        Sommes s(dimension);
        for (std::size_t k : membres) s.ajouter(x(k), w(k));
        return s;
    };
    double carres = 0;
    for (std::size_t k = 0; k < n; ++k)
        for (int j = 0; j < dimension; ++j) carres += w(k) * x(k)[j] * x(k)[j];
    const double total = carres - sommes([&] {
                                      std::vector<std::size_t> tous(n);
                                      for (std::size_t k = 0; k < n; ++k) tous[k] = k;
                                      return tous;
                                  }())
                                      .explique();
    const double gainMin = std::max(0.0, reglages.gainMin) * total;

    struct Attente {
        std::size_t noeud;
        std::vector<std::size_t> membres;
        int profondeur;
    };
    std::deque<Attente> file;
    {
        std::vector<std::size_t> tous(n);
        for (std::size_t k = 0; k < n; ++k) tous[k] = k;
        a.noeuds.emplace_back();
        file.push_back({0, std::move(tous), 0});
    }
    while (!file.empty()) {
        Attente ici = std::move(file.front());
        file.pop_front();
        const Sommes tout = sommes(ici.membres);
        double meilleur = 0;
        QuestionArbre choisie;
        bool trouve = false;
        if (ici.profondeur < reglages.profondeurMax && ici.membres.size() >= 2 * reglages.feuilleMin)
            for (Trait t : traits) {
                std::map<std::int16_t, Sommes> parValeur;
                for (std::size_t k : ici.membres) {
                    auto it = parValeur.try_emplace(contextes[k][t], dimension).first;
                    it->second.ajouter(x(k), w(k));
                }
                if (parValeur.size() < 2) continue;
                const bool ordonne = traitOrdonne(t);
                Sommes oui(dimension);
                for (const auto& [v, s] : parValeur) {
                    if (ordonne) oui.ajouter(s);
                    const Sommes& cote = ordonne ? oui : s;
                    if (ordonne && cote.nombre == tout.nombre) break;  // the last threshold asks nothing
                    Sommes non(dimension);
                    non.poids = tout.poids - cote.poids;
                    non.nombre = tout.nombre - cote.nombre;
                    for (int j = 0; j < dimension; ++j) non.s[j] = tout.s[j] - cote.s[j];
                    if (cote.nombre < reglages.feuilleMin || non.nombre < reglages.feuilleMin) continue;
                    const double gain = cote.explique() + non.explique() - tout.explique();
                    if (gain > meilleur + 1e-9 * std::fabs(meilleur)) {
                        meilleur = gain;
                        choisie = {t, ordonne, v};
                        trouve = true;
                    }
                }
            }
        if (trouve && meilleur >= gainMin && meilleur > 0) {
            std::vector<std::size_t> oui, non;
            for (std::size_t k : ici.membres) (choisie.repond(contextes[k]) ? oui : non).push_back(k);
            NoeudArbre& nd = a.noeuds[ici.noeud];
            nd.question = choisie;
            nd.oui = static_cast<std::int32_t>(a.noeuds.size());
            nd.non = nd.oui + 1;
            a.noeuds.emplace_back();
            a.noeuds.emplace_back();
            file.push_back({static_cast<std::size_t>(a.noeuds[ici.noeud].oui), std::move(oui), ici.profondeur + 1});
            file.push_back({static_cast<std::size_t>(a.noeuds[ici.noeud].non), std::move(non), ici.profondeur + 1});
            continue;
        }
        NoeudArbre& nd = a.noeuds[ici.noeud];
        nd.feuille = a.feuilles();
        a.effectifs.push_back(static_cast<std::uint32_t>(ici.membres.size()));
        for (int j = 0; j < dimension; ++j)
            a.centres.push_back(static_cast<float>(tout.poids > 0 ? tout.s[j] / tout.poids : 0.0));
    }
    return a;
}

bool ecrireFichierArbres(const std::string& chemin, const std::string& octets, std::string& erreur) {
    if (remplacerFichier(chemin, [&](std::FILE* f) { return std::fwrite(octets.data(), 1, octets.size(), f) == octets.size(); }))
        return true;
    erreur = messageFichier(chemin, std::strerror(errno));
    return false;
}

bool lireFichierArbres(const std::string& chemin, std::size_t maxOctets, std::string& octets, std::string& erreur) {
    std::string raison;
    errno = 0;
    if (lireFichierVoix(chemin, maxOctets, octets, raison)) return true;
    erreur = messageFichier(chemin, errno == ENOENT ? absentAReconstruire : raison);
    return false;
}

std::string ligneVersion(const std::string& nom, int version) { return nom + " " + std::to_string(version) + "\n"; }

bool lireLigneVersion(const std::string& octets, const std::string& nom, int version, std::size_t& position,
                      std::string& raison) {
    const std::string tete = nom + " ";
    const auto fin = octets.find('\n');
    if (octets.compare(0, tete.size(), tete) != 0 || fin == std::string::npos || fin > tete.size() + 16) {
        raison = "pas un fichier " + nom;
        return false;
    }
    const std::string v = octets.substr(tete.size(), fin - tete.size());
    if (v != std::to_string(version)) {
        raison = "version " + v + " inconnue (celle-ci lit la " + std::to_string(version) + ")";
        return false;
    }
    position = fin + 1;
    return true;
}

void ecrireArbre(const ArbreRegression& a, std::string& o) {
    ajouterEntier(o, static_cast<std::uint32_t>(a.dimension), 4);
    ajouterEntier(o, a.noeuds.size(), 4);
    ajouterEntier(o, a.effectifs.size(), 4);
    for (const NoeudArbre& nd : a.noeuds) {
        const bool feuille = nd.feuille >= 0;
        ajouterEntier(o, feuille ? traitFeuille : static_cast<std::uint8_t>(nd.question.trait), 1);
        ajouterEntier(o, feuille ? 0 : nd.question.auPlus, 1);
        ajouterEntier(o, static_cast<std::uint16_t>(feuille ? 0 : nd.question.valeur), 2);
        ajouterEntier(o, static_cast<std::uint32_t>(feuille ? nd.feuille : nd.oui), 4);
        ajouterEntier(o, static_cast<std::uint32_t>(feuille ? -1 : nd.non), 4);
    }
    for (std::size_t f = 0; f < a.effectifs.size(); ++f) {
        ajouterEntier(o, a.effectifs[f], 4);
        for (int j = 0; j < a.dimension; ++j) ajouterReel(o, a.centres[f * static_cast<std::size_t>(a.dimension) + j]);
    }
}

bool lireArbre(const std::string& octets, std::size_t& position, ArbreRegression& a, std::string& raison,
               int dimensionMax) {
    a = ArbreRegression{};
    LectureOctets l{octets, position};
    const std::uint64_t dimension = l.entier(4), nbNoeuds = l.entier(4), nbFeuilles = l.entier(4);
    if (!l.ok) {
        raison = "tronqué";
        return false;
    }
    if (dimension == 0 || dimension > static_cast<std::uint64_t>(dimensionMax)) {
        raison = "un arbre de dimension " + std::to_string(dimension) + " (au plus " + std::to_string(dimensionMax) + ")";
        return false;
    }
    // Before anything is allocated: the counts must fit in the bytes left.
    const std::uint64_t parFeuille = 4 + 4 * dimension;
    if (nbNoeuds > l.reste() / octetsNoeud || nbFeuilles > l.reste() / parFeuille ||
        nbNoeuds * octetsNoeud + nbFeuilles * parFeuille > l.reste()) {
        raison = "tronqué";
        return false;
    }
    // A binary tree of L leaves has 2L - 1 nodes.
    if ((nbNoeuds == 0) != (nbFeuilles == 0) || (nbNoeuds > 0 && nbNoeuds != 2 * nbFeuilles - 1)) {
        raison = std::to_string(nbNoeuds) + " nœuds pour " + std::to_string(nbFeuilles) + " feuilles";
        return false;
    }
    a.dimension = static_cast<int>(dimension);
    a.noeuds.resize(nbNoeuds);
    std::vector<bool> atteint(nbNoeuds, false), numerotee(nbFeuilles, false);
    if (nbNoeuds > 0) atteint[0] = true;
    for (std::uint64_t i = 0; i < nbNoeuds; ++i) {
        NoeudArbre& nd = a.noeuds[i];
        const auto trait = static_cast<std::uint8_t>(l.entier(1));
        const auto auPlus = static_cast<std::uint8_t>(l.entier(1));
        const auto valeur = static_cast<std::int16_t>(static_cast<std::uint16_t>(l.entier(2)));
        const auto oui = static_cast<std::int32_t>(static_cast<std::uint32_t>(l.entier(4)));
        const auto non = static_cast<std::int32_t>(static_cast<std::uint32_t>(l.entier(4)));
        // Named only when refused: the trees of a voice hold thousands of nodes.
        const auto quel = [i] { return "le nœud " + std::to_string(i); };
        if (trait == traitFeuille) {
            if (oui < 0 || static_cast<std::uint64_t>(oui) >= nbFeuilles || numerotee[oui] || non != -1) {
                raison = quel() + " : feuille mal numérotée";
                return false;
            }
            numerotee[oui] = true;
            nd.feuille = oui;
            continue;
        }
        if (trait >= nombreTraits || auPlus > 1 || (auPlus && !traitOrdonne(static_cast<Trait>(trait)))) {
            raison = quel() + " : question inconnue";
            return false;
        }
        // Children after their parent and each reached once: a tree, no cycle.
        for (std::int32_t enfant : {oui, non})
            if (enfant <= static_cast<std::int64_t>(i) || static_cast<std::uint64_t>(enfant) >= nbNoeuds ||
                atteint[enfant]) {
                raison = quel() + " : enfant hors de l'arbre ou partagé";
                return false;
            }
        if (oui == non) {
            raison = quel() + " : enfant hors de l'arbre ou partagé";
            return false;
        }
        atteint[oui] = atteint[non] = true;
        nd.question = {static_cast<Trait>(trait), auPlus != 0, valeur};
        nd.oui = oui;
        nd.non = non;
    }
    a.effectifs.resize(nbFeuilles);
    a.centres.resize(nbFeuilles * dimension);
    for (std::uint64_t f = 0; f < nbFeuilles; ++f) {
        a.effectifs[f] = static_cast<std::uint32_t>(l.entier(4));
        for (std::uint64_t j = 0; j < dimension; ++j) {
            const float v = l.reel();
            if (!std::isfinite(v) || std::fabs(v) > 1e6f) {
                raison = "la feuille " + std::to_string(f) + " : centre hors des bornes";
                return false;
            }
            a.centres[f * dimension + j] = v;
        }
    }
    if (!l.ok) {
        raison = "tronqué";
        return false;
    }
    position = l.i;
    return true;
}

}  // namespace voxcat
