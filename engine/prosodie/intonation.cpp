// SPDX-License-Identifier: GPL-3.0-or-later
// French intonation rules: rising groups, declination, falling statements, rising questions.
#include "intonation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace voxcat {

namespace {

constexpr double trame = 0.01;          // seconds per contour value
constexpr double groupeMin = 0.35;      // seconds: a shorter group of words joins the next
constexpr double motPlein = 0.16;       // seconds: a word this long can end a group
constexpr double montee = 6;            // semitones a group rises to its last syllable
constexpr double monteeVirgule = 7.5;   // before a comma: the continuation rise
constexpr double tenue = 0.1;           // seconds: a target is reached this long before a group's end
constexpr double lissage = 0.05;        // seconds: the half width of the smoothing

struct Point {
    double t, st;
};

// The contour of one sentence as points (seconds, semitones), from its
// words' ends.
void dessinerPhrase(const Phrase& p, double taux, std::vector<Point>& points) {
    const double t0 = p.debut / taux, t1 = p.fin / taux, duree = t1 - t0;
    if (duree <= 0) return;
    // Declination: from +2 down by 1.5 semitones and 0.7 per second, at most 5.
    const double baisse = std::min(5.0, 1.5 + 0.7 * duree);
    auto base = [&](double t) { return 2 - baisse * (t - t0) / duree; };

    // The groups: they end after a comma, or at a full word once long enough.
    std::vector<std::pair<double, bool>> fins;  // end time, comma after
    double debutGroupe = t0;
    for (std::size_t i = 0; i < p.mots.size(); ++i) {
        const double fin = std::min(t1, p.mots[i] / taux);
        const double debutMot = i ? p.mots[i - 1] / taux : t0;
        const bool virgule = i < p.virgules.size() && p.virgules[i];
        const bool dernier = i + 1 == p.mots.size() || fin >= t1;
        if (dernier) break;
        if (virgule || (fin - debutGroupe >= groupeMin && fin - debutMot >= motPlein)) {
            fins.emplace_back(fin, virgule);
            debutGroupe = fin;
        }
    }
    // The last group: long enough to carry the sentence's end.
    while (!fins.empty() && t1 - fins.back().first < 0.3 && !fins.back().second) fins.pop_back();

    // Each group starts low and climbs to its last syllable, where the
    // target is held to the group's end.
    double debut = t0;
    for (const auto& [fin, virgule] : fins) {
        const double len = fin - debut;
        const double haut = virgule ? monteeVirgule : montee;
        const double sommet = fin - std::min(tenue, 0.3 * len);
        points.push_back({debut, base(debut) - 2});
        points.push_back({debut + 0.5 * len, base(debut + 0.5 * len) - 0.5});
        points.push_back({sommet, base(sommet) + haut});
        points.push_back({fin, base(fin) + haut});
        debut = fin;
    }
    const double len = t1 - debut;
    const double avantFin = t1 - std::min(0.45, 0.6 * len);
    const double cible = t1 - std::min(tenue, 0.3 * len);
    auto finir = [&](double depart, double avant, double bout) {
        points.push_back({debut, base(debut) + depart});
        points.push_back({avantFin, base(avantFin) + avant});
        points.push_back({cible, base(cible) + bout});
        points.push_back({t1, base(t1) + bout});
    };
    switch (p.genre) {
    case Phrase::question: finir(-1, -1, 8); break;
    case Phrase::exclamation: finir(3, 6, -4); break;
    case Phrase::affirmation: finir(2, 0, -5); break;
    case Phrase::suite: finir(-2, -0.5, monteeVirgule); break;  // as a group before a comma
    }
}

}  // namespace

std::vector<float> contourIntonation(const std::vector<Phrase>& phrases, std::size_t n, double taux) {
    const std::size_t nb = static_cast<std::size_t>(std::ceil(n / (trame * taux))) + 1;
    std::vector<float> c(nb, 0.f);
    std::vector<Point> points;
    for (const Phrase& p : phrases) dessinerPhrase(p, taux, points);
    if (points.empty()) return c;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.t < b.t; });

    // Straight lines between the points; held before the first and after the last.
    std::vector<double> brut(nb);
    std::size_t k = 0;
    for (std::size_t i = 0; i < nb; ++i) {
        const double t = i * trame;
        while (k + 1 < points.size() && points[k + 1].t <= t) ++k;
        if (t <= points.front().t) brut[i] = points.front().st;
        else if (k + 1 >= points.size()) brut[i] = points.back().st;
        else {
            const Point& a = points[k];
            const Point& b = points[k + 1];
            brut[i] = b.t > a.t ? a.st + (b.st - a.st) * (t - a.t) / (b.t - a.t) : b.st;
        }
    }
    // A moving average rounds the corners and keeps every step small.
    const int r = static_cast<int>(lissage / trame);
    for (std::size_t i = 0; i < nb; ++i) {
        double s = 0;
        int m = 0;
        for (int j = -r; j <= r; ++j) {
            const long u = static_cast<long>(i) + j;
            if (u < 0 || u >= static_cast<long>(nb)) continue;
            s += brut[u];
            ++m;
        }
        c[i] = static_cast<float>(s / m);
    }
    return c;
}

}  // namespace voxcat
