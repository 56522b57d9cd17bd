// SPDX-License-Identifier: GPL-3.0-or-later
// A take of one sentence judged when it ends: silent, clipped, cut, too short or too long, or not saying its sentence.
#include "controle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "aligneur.h"

namespace voxcat {

namespace {

constexpr double pleineEchelle = 32768;
constexpr double creteMuette = 0.003;   // -50 dBFS: a take this faint holds no usable speech
constexpr double creteFaible = 0.05;    // -26 dBFS: speech drowns in the unit encoder's noise
constexpr double creteHaute = 0.98;     // so near the top that a louder word will clip
constexpr double finCoupee = 0.02;      // s: speech this near the end was cut by the stop
constexpr double rapportMin = 0.5;      // a person reads at about 1.3 times libespeak-ng's length
constexpr double rapportMax = 2.5;
constexpr std::size_t avisMin = 5;      // takes needed before their costs say what is usual

std::string formater(const char* format, double a, double b) {
    char texte[200];
    std::snprintf(texte, sizeof texte, format, a, b);
    return texte;
}

}  // namespace

double mediane(std::vector<double> v) {
    if (v.empty()) return 0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + m, v.end());
    return v[m];
}

MesureSignal mesurerSignal(const std::vector<float>& son, int frequence) {
    MesureSignal m;
    double haut = 0;
    for (float x : son) {
        const double a = std::fabs(x);
        haut = std::max(haut, a);
        m.pleins += a >= 32767 * 0.999;
    }
    m.crete = haut / pleineEchelle;
    const Etendue e = etendueParole(son, frequence);
    m.silencieux = e.fin <= e.debut;
    // A few samples at full scale happen; a run of them is a clipped recording.
    m.sature = m.pleins > 8 + son.size() / 10000;
    return m;
}

std::string desaccord(double cout, double rapport, const std::vector<double>& couts,
                      const std::vector<double>& rapports) {
    if (couts.size() < avisMin || rapports.size() < avisMin) return {};
    const double c = mediane(couts), r = mediane(rapports);
    std::vector<double> ecarts;
    for (double x : couts) ecarts.push_back(std::fabs(x - c));
    const double dispersion = std::max(0.02, 1.4826 * mediane(ecarts));
    if (cout > c + 5 * dispersion)
        return formater("ne dit pas son texte (coût d'alignement %.2f, médiane %.2f)", cout, c);
    if (rapport > 1.8 * r || rapport < r / 1.35)
        return formater("ne dit pas son texte (durée %.2f fois la lecture, médiane %.2f)", rapport, r);
    return {};
}

std::string defautPrise(const std::vector<float>& son, int frequence) {
    const MesureSignal m = mesurerSignal(son, frequence);
    if (m.silencieux || m.crete < creteMuette)
        return m.crete > 0 ? formater("silencieuse (crête à %.0f dBFS)", 20 * std::log10(m.crete), 0)
                           : "silencieuse";
    if (m.sature)
        return "saturée (" + std::to_string(m.pleins) +
               " échantillons à pleine échelle) : éloignez-vous du micro ou baissez l'entrée";
    const Etendue e = etendueParole(son, frequence);
    if (static_cast<double>(son.size()) / frequence - e.fin < finCoupee)
        return "coupée : la parole va jusqu'au bout de la prise, arrêtez un peu après la phrase";
    return {};
}

bool controlerPrise(const std::vector<float>& son, int frequence, const std::string& texte,
                    const std::string& voixEspeak, const std::vector<PriseGardee>& gardees, ControlePrise& c,
                    std::string& erreur) {
    c = ControlePrise{};
    c.raison = defautPrise(son, frequence);
    if (!c.raison.empty()) return true;
    const Etendue e = etendueParole(son, frequence);
    Lecture lecture;
    if (!lireTexte(texte, voixEspeak, 0, lecture, erreur)) return false;
    const Etendue lue = etendueParole(lecture.son, lecture.frequence);
    if (lue.fin > lue.debut) {
        c.rapport = (e.fin - e.debut) / (lue.fin - lue.debut);
        if (c.rapport < rapportMin) {
            c.raison = formater("trop courte pour sa phrase (%.2f fois la lecture de libespeak-ng)", c.rapport, 0);
            return true;
        }
        if (c.rapport > rapportMax) {
            c.raison = formater("trop longue pour sa phrase (%.2f fois la lecture de libespeak-ng)", c.rapport, 0);
            return true;
        }
    }
    Alignement a;
    std::string raison;
    if (!alignerTexte(son, frequence, texte, voixEspeak, a, raison)) {
        c.raison = "ne dit pas son texte (" + raison + ")";
        return true;
    }
    c.aligne = true;
    c.cout = a.cout;
    std::vector<double> couts, rapports;
    for (const PriseGardee& g : gardees) couts.push_back(g.cout), rapports.push_back(g.rapport);
    c.raison = desaccord(a.cout, c.rapport, couts, rapports);
    if (!c.raison.empty()) return true;
    const double crete = mesurerSignal(son, frequence).crete;
    if (crete >= creteHaute)
        c.conseil = "Trop fort : le son touche le haut, éloignez-vous du micro ou baissez l'entrée";
    else if (crete < creteFaible)
        c.conseil = "Trop faible : rapprochez-vous du micro ou montez l'entrée";
    return true;
}

}  // namespace voxcat
