// SPDX-License-Identifier: GPL-3.0-or-later
// Unit choice among the occurrences of aligned recordings, and units made of pieces where none occurs whole.
#include "choix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "couverture.h"

namespace voxcat {

namespace {

constexpr double coutBord = 1.0;          // an edge at a pause or a prompt's end
constexpr double coutDemiTon = 0.5;       // per semitone off the median at an edge
constexpr double coutDecibel = 1.0 / 3;   // per dB of an edge level off its phoneme's median
constexpr double coutDuree = 2.0;         // per unit of |ln(duration / median)|
constexpr double coutVoyelleSourde = 2.0; // a vowel mostly unvoiced: misplaced
constexpr double coutAlignement = 3.0;    // per unit of alignment cost over the median
constexpr double coutAlignementLocal = 3.0; // the same for the stretch's own phonemes
constexpr double coutMot = 0.3;           // running across a word boundary
constexpr double coutMorceau = 10.0;      // each piece of a unit made of several
constexpr double coutPresqueBord = 0.5;   // an edge one phoneme from a pause: lengthened there
constexpr double coutMotIsole = 1.5;      // a prompt of a word or two, said slowly and with care
constexpr std::size_t phonemesPhrase = 10; // fewer than this in a prompt: a word or two
constexpr double coutSpectre = 3.0;       // per phoneme, per median distance of its spectrum to its typical one
constexpr double ecartSpectreMax = 4.0;   // a phoneme's spectral distance counts up to this many medians

double mediane(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + m, v.end());
    return v[m];
}

double demiTons(double f0, double reference) {
    if (f0 <= 0 || reference <= 0) return 0;
    return std::min(6.0, std::fabs(12 * std::log2(f0 / reference)));
}

bool pause(const PhonemePris& p) { return p.nom == nomPause; }

// The cost of a neighbour in the recording against the phoneme it will meet.
double coutVoisin(const std::string& dansPrise, const std::string& voulu) {
    if (voulu.empty() || dansPrise == voulu) return 0;
    return classePhoneme(dansPrise) == classePhoneme(voulu) ? 0.5 : 2.0;
}

std::vector<PhonemeLu> suite(const Prise& p) {
    std::vector<PhonemeLu> s;
    for (const auto& ph : p.phonemes) s.push_back({ph.nom, ph.debutMot});
    return s;
}

// The best occurrence of each sequence over all recordings.
struct Meilleur {
    Morceau morceau;
    double score = std::numeric_limits<double>::infinity();
};

}  // namespace

Locuteur decrireLocuteur(const std::vector<Prise>& prises, const std::vector<double>& f0Voises) {
    Locuteur l;
    l.f0 = mediane(f0Voises);
    std::vector<double> couts, coutsPhonemes;
    std::map<std::string, std::vector<double>> niveaux, durees;
    for (const auto& p : prises) {
        couts.push_back(p.cout);
        for (const auto& ph : p.phonemes) {
            if (pause(ph)) continue;
            coutsPhonemes.push_back(ph.cout);
            niveaux[ph.nom].push_back(ph.niveau);
            durees[ph.nom].push_back(ph.fin - ph.debut);
        }
    }
    l.cout = mediane(couts);
    l.coutPhoneme = mediane(coutsPhonemes);
    for (auto& [nom, v] : niveaux) l.niveau[nom] = mediane(v);
    for (auto& [nom, v] : durees) l.duree[nom] = mediane(v);
    // Each phoneme's typical spectrum, cepstrum by cepstrum, then how far its occurrences lie from it.
    std::map<std::string, std::vector<const std::vector<float>*>> spectres;
    for (const auto& p : prises)
        for (const auto& ph : p.phonemes)
            if (!pause(ph) && !ph.spectre.empty()) spectres[ph.nom].push_back(&ph.spectre);
    for (const auto& [nom, v] : spectres) {
        const std::size_t d = v[0]->size();
        std::vector<float> type(d);
        std::vector<double> x(v.size());
        for (std::size_t k = 0; k < d; ++k) {
            for (std::size_t i = 0; i < v.size(); ++i) x[i] = v[i]->size() == d ? (*v[i])[k] : 0;
            type[k] = static_cast<float>(mediane(x));
        }
        for (std::size_t i = 0; i < v.size(); ++i) x[i] = distanceSpectres(*v[i], type);
        l.ecartSpectre[nom] = mediane(x);
        l.spectre[nom] = std::move(type);
    }
    return l;
}

double distanceSpectres(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    double s = 0;
    for (std::size_t k = 0; k < a.size(); ++k) s += (static_cast<double>(a[k]) - b[k]) * (a[k] - b[k]);
    return std::sqrt(s);
}

double ecartMorceau(const Prise& prise, std::size_t debut, std::size_t fin, const Locuteur& locuteur,
                    const std::string& avant, const std::string& apres) {
    const auto& ph = prise.phonemes;
    const PhonemePris &premier = ph[debut], &dernier = ph[fin - 1];
    double s = 0;
    const bool bordAvant = debut == 0 || pause(ph[debut - 1]);
    const bool bordApres = fin == ph.size() || pause(ph[fin]);
    s += coutBord * (bordAvant + bordApres);
    if (!bordAvant && (debut == 1 || pause(ph[debut - 2]))) s += coutPresqueBord;
    if (!bordApres && (fin + 1 == ph.size() || pause(ph[fin + 1]))) s += coutPresqueBord;
    const auto parole = static_cast<std::size_t>(
        std::count_if(ph.begin(), ph.end(), [](const PhonemePris& p) { return !pause(p); }));
    if (parole < phonemesPhrase) s += coutMotIsole;
    if (!bordAvant) s += coutVoisin(ph[debut - 1].nom, avant);
    else if (!avant.empty()) s += 2.0;
    if (!bordApres) s += coutVoisin(ph[fin].nom, apres);
    else if (!apres.empty()) s += 2.0;
    s += coutDemiTon * (demiTons(premier.f0Debut, locuteur.f0) + demiTons(dernier.f0Fin, locuteur.f0));
    const auto niveau = [&](const PhonemePris& p) {
        const auto i = locuteur.niveau.find(p.nom);
        return i == locuteur.niveau.end() ? 0.0 : std::min(20.0, std::fabs(p.niveau - i->second));
    };
    s += coutDecibel * (niveau(premier) + niveau(dernier));
    for (std::size_t k = debut; k < fin; ++k) {
        const auto i = locuteur.duree.find(ph[k].nom);
        if (i != locuteur.duree.end() && i->second > 0)
            s += coutDuree * std::fabs(std::log(std::max(ph[k].fin - ph[k].debut, 0.005) / i->second));
        if (classePhoneme(ph[k].nom) == 0 && ph[k].voise < 0.5) s += coutVoyelleSourde;
        if (k > debut && ph[k].debutMot) s += coutMot;
    }
    for (std::size_t k = debut; k < fin; ++k) {
        const auto type = locuteur.spectre.find(ph[k].nom);
        const auto ecart = locuteur.ecartSpectre.find(ph[k].nom);
        if (ph[k].spectre.empty() || type == locuteur.spectre.end() || ecart == locuteur.ecartSpectre.end() ||
            ecart->second <= 0)
            continue;
        s += coutSpectre * std::min(ecartSpectreMax, distanceSpectres(ph[k].spectre, type->second) / ecart->second);
    }
    s += coutAlignement * std::max(0.0, prise.cout - locuteur.cout);
    double local = 0;
    for (std::size_t k = debut; k < fin; ++k) local += ph[k].cout;
    s += coutAlignementLocal * std::max(0.0, local / (fin - debut) - locuteur.coutPhoneme);
    return s;
}

std::vector<Choix> choisirUnites(const std::vector<std::vector<std::string>>& unites, const std::vector<Prise>& prises,
                                 const Locuteur& locuteur) {
    std::vector<Choix> choix(unites.size());
    std::vector<Meilleur> meilleurs(unites.size());
    std::vector<std::vector<PhonemeLu>> suites;
    for (const auto& p : prises) suites.push_back(suite(p));
    for (std::size_t p = 0; p < prises.size(); ++p) {
        const auto occurrences = trouverOccurrences(unites, suites[p]);
        for (std::size_t u = 0; u < unites.size(); ++u)
            for (const auto& o : occurrences[u]) {
                const double s = ecartMorceau(prises[p], o.debut, o.fin, locuteur);
                if (s < meilleurs[u].score) meilleurs[u] = {{p, o.debut, o.fin}, s};
            }
    }

    // The units no recording holds whole: every stretch of their phonemes
    // searched for, each with the neighbours it will meet.
    struct Piece {
        std::size_t unite, debut, fin;  // phonemes [debut, fin) of the unit
    };
    std::vector<Piece> pieces;
    std::vector<std::vector<std::string>> sequences;
    for (std::size_t u = 0; u < unites.size(); ++u) {
        if (std::isfinite(meilleurs[u].score)) {
            choix[u] = {{meilleurs[u].morceau}, meilleurs[u].score};
            continue;
        }
        const auto& q = unites[u];
        if (q.empty() || q[0].empty() || q[0][0] == '_') continue;
        for (std::size_t i = 0; i < q.size(); ++i)
            for (std::size_t j = i + 1; j <= q.size(); ++j) {
                if (i == 0 && j == q.size()) continue;
                pieces.push_back({u, i, j});
                sequences.emplace_back(q.begin() + static_cast<std::ptrdiff_t>(i), q.begin() + static_cast<std::ptrdiff_t>(j));
            }
    }
    std::vector<Meilleur> meilleuresPieces(pieces.size());
    if (!pieces.empty())
        for (std::size_t p = 0; p < prises.size(); ++p) {
            const auto occurrences = trouverOccurrences(sequences, suites[p]);
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                const auto& q = unites[pieces[k].unite];
                const std::string avant = pieces[k].debut > 0 ? q[pieces[k].debut - 1] : "";
                const std::string apres = pieces[k].fin < q.size() ? q[pieces[k].fin] : "";
                for (const auto& o : occurrences[k]) {
                    const double s = ecartMorceau(prises[p], o.debut, o.fin, locuteur, avant, apres);
                    if (s < meilleuresPieces[k].score) meilleuresPieces[k] = {{p, o.debut, o.fin}, s};
                }
            }
        }

    // The cheapest split into pieces, each piece costing its score and a fixed
    // price, so that fewer pieces win unless a piece is much worse.
    for (std::size_t k0 = 0; k0 < pieces.size();) {
        const std::size_t u = pieces[k0].unite, n = unites[u].size();
        std::size_t k1 = k0;
        while (k1 < pieces.size() && pieces[k1].unite == u) ++k1;
        std::vector<double> meilleur(n + 1, std::numeric_limits<double>::infinity());
        std::vector<std::size_t> par(n + 1, 0);
        meilleur[0] = 0;
        for (std::size_t j = 1; j <= n; ++j)
            for (std::size_t k = k0; k < k1; ++k)
                if (pieces[k].fin == j && std::isfinite(meilleuresPieces[k].score)) {
                    const double v = meilleur[pieces[k].debut] + coutMorceau + meilleuresPieces[k].score;
                    if (v < meilleur[j]) meilleur[j] = v, par[j] = k;
                }
        if (std::isfinite(meilleur[n])) {
            Choix c;
            c.score = meilleur[n];
            for (std::size_t j = n; j > 0; j = pieces[par[j]].debut) c.morceaux.push_back(meilleuresPieces[par[j]].morceau);
            std::reverse(c.morceaux.begin(), c.morceaux.end());
            choix[u] = std::move(c);
        }
        k0 = k1;
    }
    return choix;
}

}  // namespace voxcat
