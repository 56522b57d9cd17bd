// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody stage: contour and pitch by PSOLA, speed by libsonic, volume, limiter.
#include "prosodie.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "psola.h"

namespace voxcat {

namespace {

double borner(double v, double bas, double haut) { return std::isnan(v) ? 1.0 : std::clamp(v, bas, haut); }

constexpr float plafond = 0.97f;  // the limiter's ceiling: 0.26 dB under full scale, no sample reaches it

// A note's distance from the melody's median, in semitones, widened by a
// range e over 1: the small moves of a sentence grow most (fourfold at e =
// 2), the wide ones no further than a ceiling of 6 semitones either way,
// as a speaker widens their range within what their voice says cleanly
// (and psola moves cleanly, so that the pitch heard is the pitch asked).
// Moves already past it stay as they were: a widened melody never narrows.
double elargir(double d, double e) {
    constexpr double plafondNote = 6;
    const double pente = 1 + 3 * (e - 1);
    const double a = std::fabs(d);
    return std::copysign(std::max(a, plafondNote * std::tanh(pente * a / plafondNote)), d);
}

// Reads what libsonic has ready into y.
void lireSonic(sonicStream flux, std::vector<std::int16_t>& y) {
    for (;;) {
        const std::size_t lus = y.size();
        y.resize(lus + 8192);
        const int k = sonicReadShortFromStream(flux, y.data() + lus, 8192);
        y.resize(lus + static_cast<std::size_t>(std::max(k, 0)));
        if (k <= 0) break;
    }
}

// A word ends, for its pitch, where its voice ends: its last period (and a
// little after), not its closing consonants or the silence the unit keeps.
// Otherwise the fall of a statement or the rise of a question would land
// where nothing is voiced to carry it.
// The marks completed over every voiced stretch of the sound that they
// leave out. Marks walk from a stretch's middle and stop at its first weak
// period, so a long stretch of speech from recordings keeps whole words
// unmarked, which psola copies at their own pitch: a flat voice would
// still move there. Each stretch left out is marked on its own, anchored on
// its own middle, until no frame is left or none is won.
std::vector<std::size_t> completerMarques(const std::vector<float>& x, double taux, std::vector<std::size_t> marques) {
    const SuiviF0 suivi = suivreF0(x.data(), x.size(), taux);
    const double parTrame = suivi.pas * taux;
    const std::size_t nb = suivi.f0.size();
    for (int passe = 0; passe < 8; ++passe) {
        // A voiced frame is marked when a mark lies within a period of its centre.
        std::vector<char> libre(nb, 0);
        for (std::size_t i = 0; i < nb; ++i) {
            if (suivi.f0[i] <= 0) continue;
            const double centre = i * parTrame, periode = taux / suivi.f0[i];
            const auto it = std::lower_bound(marques.begin(), marques.end(),
                                             static_cast<std::size_t>(std::max(0.0, centre - periode)));
            libre[i] = it == marques.end() || static_cast<double>(*it) > centre + periode;
        }
        std::vector<std::size_t> nouvelles;
        for (std::size_t i = 0; i < nb;) {
            if (!libre[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < nb && libre[j + 1]) ++j;
            const std::size_t de = i, jusque = j + 1;
            i = j + 1;
            if (jusque - de < 2) continue;  // a lone frame: the marks on either side hold it
            SuiviF0 morceau = suivi;
            morceau.f0.assign(suivi.f0.begin() + static_cast<long>(de), suivi.f0.begin() + static_cast<long>(jusque));
            const std::size_t a = static_cast<std::size_t>(de * parTrame);
            const std::size_t b = std::min(x.size(), static_cast<std::size_t>(jusque * parTrame));
            if (b <= a + 1) continue;
            for (std::size_t m : marquerPeriodes(x.data() + a, b - a, taux, morceau)) nouvelles.push_back(a + m);
        }
        if (nouvelles.empty()) break;
        // Joined in order: a new mark closer than 0.8 of a period to a mark
        // already there, or to the new one before it, is left out.
        std::sort(nouvelles.begin(), nouvelles.end());
        std::vector<std::size_t> gardees;
        for (std::size_t m : nouvelles) {
            const std::size_t fr = std::min(nb - 1, static_cast<std::size_t>(m / parTrame));
            const double ecart = 0.8 * taux / std::clamp<double>(suivi.f0[fr] > 0 ? suivi.f0[fr] : f0Max, f0Min, f0Max);
            const auto it = std::lower_bound(marques.begin(), marques.end(), m);
            const bool pres = (it != marques.end() && *it - m < ecart) || (it != marques.begin() && m - *(it - 1) < ecart) ||
                              (!gardees.empty() && m - gardees.back() < ecart);
            if (!pres) gardees.push_back(m);
        }
        if (gardees.empty()) break;
        std::vector<std::size_t> jointes;
        jointes.reserve(marques.size() + gardees.size());
        std::merge(marques.begin(), marques.end(), gardees.begin(), gardees.end(), std::back_inserter(jointes));
        marques = std::move(jointes);
    }
    return marques;
}

void voisees(std::vector<Phrase>& phrases, const std::vector<std::size_t>& marques) {
    auto dernierePeriode = [&](std::size_t de, std::size_t a) -> std::size_t {
        auto it = std::lower_bound(marques.begin(), marques.end(), a);
        if (it == marques.begin() || *(it - 1) < de) return a;
        const std::size_t m = *(it - 1);
        const std::size_t periode = it - 1 > marques.begin() ? m - *(it - 2) : 0;
        return std::min(a, m + std::min<std::size_t>(periode, 882));  // at most 20 ms
    };
    for (Phrase& p : phrases) {
        std::size_t debut = p.debut;
        for (std::size_t& fin : p.mots) {
            const std::size_t suite = fin;
            fin = std::max(debut + 1, dernierePeriode(debut, fin));
            debut = suite;
        }
        if (!p.mots.empty()) p.fin = p.mots.back();
    }
}

// A statement from recordings whose own end does not fall: the median pitch
// of its last word's last periodesFin periods is not margeChute under the
// sentence's median. Such an end is brought down (finirAffirmations).
constexpr double margeChute = 1;        // semitones under the median an end already falls by
constexpr std::size_t periodesFin = 3;  // the last periods an end's pitch is read from

bool finSansChute(const Phrase& p, const std::vector<std::size_t>& marques, double taux) {
    if ((p.genre != Phrase::affirmation && p.genre != Phrase::exclamation) || p.mots.empty()) return false;
    const std::size_t mot = p.mots.size() > 1 ? p.mots[p.mots.size() - 2] : p.debut;
    std::vector<double> f0, bout;  // bout: the last word's periods, in order
    for (std::size_t i = 1; i < marques.size(); ++i)
        if (marques[i - 1] >= p.debut && marques[i] <= p.fin && marques[i] - marques[i - 1] <= ecartVoise * taux) {
            f0.push_back(taux / static_cast<double>(marques[i] - marques[i - 1]));
            if (marques[i - 1] >= mot) bout.push_back(f0.back());
        }
    if (bout.empty()) return false;
    std::nth_element(f0.begin(), f0.begin() + static_cast<long>(f0.size() / 2), f0.end());
    const double mediane = f0[f0.size() / 2];
    std::vector<double> dernieres(bout.end() - static_cast<long>(std::min(periodesFin, bout.size())), bout.end());
    std::nth_element(dernieres.begin(), dernieres.begin() + static_cast<long>(dernieres.size() / 2), dernieres.end());
    return dernieres[dernieres.size() / 2] >= mediane * std::exp2(-margeChute / 12);
}

// The recordings' marks may stop short of a question's last periods (a
// creaky end the voice's marker left out): that end would keep its own low
// pitch whatever the rise asks, and a statement's brought down its own high
// one. The marks found in the sound itself carry on after them, up to the
// next sentence.
constexpr double seuilQueue = 1e-3;  // of the last word's mean power: 30 dB under it

std::vector<std::size_t> prolongerFins(const std::vector<std::size_t>& marques, const std::vector<float>& x,
                                       const std::vector<Phrase>& phrases, double taux) {
    std::vector<std::size_t> m = marques;
    for (std::size_t k = 0; k < phrases.size(); ++k) {
        const Phrase& p = phrases[k];
        if ((p.genre != Phrase::question || p.mots.empty()) && !finSansChute(p, marques, taux)) continue;
        const std::size_t d = p.mots.size() > 1 ? p.mots[p.mots.size() - 2] : p.debut;
        const std::size_t b = std::min(x.size(), k + 1 < phrases.size() ? phrases[k + 1].debut : x.size());
        if (d >= b) continue;
        const auto it = std::lower_bound(m.begin(), m.end(), b);
        if (it == m.begin() || *(it - 1) < d) continue;  // nothing voiced marked in the last word
        const std::size_t dernier = *(it - 1);
        const std::size_t periode = it - 1 > m.begin() ? dernier - *(it - 2) : 0;
        std::vector<std::size_t> ajout;
        for (std::size_t q : marquerPeriodes(x.data() + d, b - d, taux))
            if (d + q > dernier + periode / 2 && d + q < b) ajout.push_back(d + q);
        // Then, while the voice still sounds (a quiet creak no marker
        // follows), at the last period's pace.
        double energie = 0;
        for (std::size_t i = d; i < b; ++i) energie += double(x[i]) * x[i];
        const double seuil = energie / static_cast<double>(b - d) * seuilQueue;
        std::size_t pos = ajout.empty() ? dernier : ajout.back();
        const std::size_t pas =
            ajout.size() > 1 ? ajout.back() - ajout[ajout.size() - 2] : ajout.size() == 1 ? ajout.back() - dernier : periode;
        while (pas > 0 && pas <= ecartVoise * taux && pos + 2 * pas < b) {
            double e = 0;
            for (std::size_t i = pos; i < pos + pas; ++i) e += double(x[i]) * x[i];
            if (e / static_cast<double>(pas) < seuil) break;
            pos += pas;
            ajout.push_back(pos);
        }
        m.insert(it, ajout.begin(), ajout.end());
    }
    return m;
}

// The end of a sentence's last word handed to a target pitch: its weight
// rises from entree to d, then the target glides from depart at d to arrivee
// at f, and holds on what follows up to jusque (samples; frames of trame).
void glisserFin(double entree, double d, double f, double depart, double arrivee, double jusque, double trame,
                std::vector<float>& poids, std::vector<float>& hz) {
    for (std::size_t i = static_cast<std::size_t>(std::ceil(entree / trame)); i < poids.size() && i * trame < jusque; ++i) {
        const double t = i * trame;
        poids[i] = static_cast<float>(d > entree ? std::clamp((t - entree) / (d - entree), 0.0, 1.0) : 1.0);
        const double u = std::clamp((t - d) / (f - d), 0.0, 1.0);
        hz[i] = static_cast<float>(depart * std::pow(arrivee / depart, u));
    }
}

// A question said from recordings that keep their own melody ends on a rise
// laid as a pitch, not as a factor on the recording's own: a stretch whose
// own end falls would otherwise keep that fall under a raised contour, and
// one already high would be raised beyond a voice's reach. Per 10 ms frame,
// how much of the pitch is that target (poids, 0 to 1) and the target (hz):
// the last word keeps its own melody up to its last dureeQuestion seconds of
// voice, the target taking over in the entreeQuestion before them; from the
// recording's own pitch there (kept 1 to 3 semitones under the
// sentence's median) it rises to finQuestion over that median at the last
// period, held on what follows up to the next sentence.
constexpr double finQuestion = 6;         // semitones over the sentence's median
constexpr double dureeQuestion = 0.18;    // seconds of the final rise
constexpr double entreeQuestion = 0.06;   // seconds over which the target takes over

void finirQuestions(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& marques, double taux,
                    std::vector<float>& poids, std::vector<float>& hz) {
    const double trame = 0.01 * taux, ecart = ecartVoise * taux;
    for (std::size_t k = 0; k < phrases.size(); ++k) {
        const Phrase& p = phrases[k];
        if (p.genre != Phrase::question || p.mots.empty()) continue;
        const double mot = p.mots.size() > 1 ? static_cast<double>(p.mots[p.mots.size() - 2]) : static_cast<double>(p.debut);
        const double f = std::max(mot + trame, static_cast<double>(p.fin));
        const double d = std::max(mot, f - dureeQuestion * taux);
        std::vector<double> f0;
        double ici = 0, proche = 1e300;  // the recording's own pitch nearest d
        for (std::size_t i = 1; i < marques.size(); ++i)
            if (marques[i - 1] >= p.debut && marques[i] <= p.fin && marques[i] - marques[i - 1] <= ecart) {
                f0.push_back(taux / static_cast<double>(marques[i] - marques[i - 1]));
                if (std::fabs(marques[i - 1] - d) < proche) proche = std::fabs(marques[i - 1] - d), ici = f0.back();
            }
        if (f0.empty()) continue;
        std::nth_element(f0.begin(), f0.begin() + static_cast<long>(f0.size() / 2), f0.end());
        const double mediane = f0[f0.size() / 2];
        const double depart = std::clamp(ici, mediane * std::exp2(-3.0 / 12), mediane * std::exp2(-1.0 / 12));
        const double arrivee = mediane * std::exp2(finQuestion / 12);
        const double entree = std::max(mot, d - entreeQuestion * taux);
        const double jusque = k + 1 < phrases.size() ? static_cast<double>(phrases[k + 1].debut) : 1e300;
        glisserFin(entree, d, f, depart, arrivee, jusque, trame, poids, hz);
    }
}

// A statement said from recordings ends falling: a stretch whose own melody
// rises or stays high at its end (a word recorded before a comma or in a
// question) would end it as if it went on. Its last word keeps its own melody
// up to its last dureeChute seconds of voice, the target taking over in the
// entreeQuestion before them; from the recording's own pitch there it falls
// to finAffirmation under the median of the words before it at the last
// period, held on what follows up to the next sentence. An end already
// margeChute under the sentence's median is left as recorded (finSansChute).
constexpr double finAffirmation = -4;      // semitones under the words before
constexpr std::size_t periodesAvant = 20;  // the fewest periods of them their median is taken from
constexpr double dureeChute = 0.18;        // seconds of the final fall

void finirAffirmations(const std::vector<Phrase>& phrases, const std::vector<std::size_t>& marques, double taux,
                       std::vector<float>& poids, std::vector<float>& hz) {
    const double trame = 0.01 * taux, ecart = ecartVoise * taux;
    for (std::size_t k = 0; k < phrases.size(); ++k) {
        const Phrase& p = phrases[k];
        if (!finSansChute(p, marques, taux)) continue;
        const double mot = p.mots.size() > 1 ? static_cast<double>(p.mots[p.mots.size() - 2]) : static_cast<double>(p.debut);
        const double f = std::max(mot + trame, static_cast<double>(p.fin));
        const double d = std::max(mot, f - dureeChute * taux);
        std::vector<double> f0, avant;  // avant: the periods before the last word
        double ici = 0, proche = 1e300;  // the recording's own pitch nearest d
        for (std::size_t i = 1; i < marques.size(); ++i)
            if (marques[i - 1] >= p.debut && marques[i] <= p.fin && marques[i] - marques[i - 1] <= ecart) {
                f0.push_back(taux / static_cast<double>(marques[i] - marques[i - 1]));
                if (marques[i] <= mot) avant.push_back(f0.back());
                if (std::fabs(marques[i - 1] - d) < proche) proche = std::fabs(marques[i - 1] - d), ici = f0.back();
            }
        if (f0.empty()) continue;
        // The median the ear keeps is that of the words before: the last
        // word's own high stretch, brought down, would raise it.
        std::vector<double>& base = avant.size() >= periodesAvant ? avant : f0;
        std::nth_element(base.begin(), base.begin() + static_cast<long>(base.size() / 2), base.end());
        const double mediane = base[base.size() / 2];
        const double arrivee = mediane * std::exp2(finAffirmation / 12);
        const double depart = std::max(ici, arrivee);
        const double entree = std::max(mot, d - entreeQuestion * taux);
        const double jusque = k + 1 < phrases.size() ? static_cast<double>(phrases[k + 1].debut) : 1e300;
        glisserFin(entree, d, f, depart, arrivee, jusque, trame, poids, hz);
    }
}

}  // namespace

// libsonic's speed change (pitch-synchronous, made for fast speech, on
// 16-bit samples, sonic's own format: its overlap-add of two periods never
// goes beyond the louder of them, so the limiter's work before it holds) and
// the band's filter, both going on from one piece of a text to the next.
struct Prosodie::Flux {
    sonicStream sonic = nullptr;
    EtatPasseBas filtre;
    double reference = 0;  // Hz: the pitch the range is drawn around
    // The text's periods so far by their pitch, a bin per quarter semitone
    // from f0Min: a widened range grows from the floor of all of them.
    std::vector<std::size_t> hauteurs;
    ~Flux() {
        if (sonic) sonicDestroyStream(sonic);
    }
};

Prosodie::Prosodie(double taux) : taux_(taux) {}
Prosodie::~Prosodie() = default;

void Prosodie::setVitesse(double v) { vitesse_ = borner(v, vitesseMin, vitesseMax); }
void Prosodie::setHauteur(double h) { hauteur_ = borner(h, hauteurMin, hauteurMax); }
void Prosodie::setVolume(double v) { volume_ = borner(v, volumeMin, volumeMax); }

std::vector<std::int16_t> limiter(const std::vector<float>& x, double taux) {
    const std::size_t n = x.size();
    std::vector<std::int16_t> s(n);
    // Loops with no branch, which the compiler lays in vectors: the peaks
    // over the ceiling counted rather than the highest sought, and half a
    // step added before the bounds rather than after, the same samples.
    std::size_t auDessus = 0;
    for (float v : x) auDessus += std::fabs(v) > plafond;
    auto arrondir = [](float v) {  // to the nearest, within the 16-bit range
        v *= 32768.f;
        v += std::copysign(0.5f, v);
        v = v < -32768.f ? -32768.f : v;
        v = v > 32767.f ? 32767.f : v;
        return static_cast<std::int16_t>(static_cast<std::int32_t>(v));
    };
    if (auDessus == 0) {
        for (std::size_t i = 0; i < n; ++i) s[i] = arrondir(x[i]);
        return s;
    }
    // The gain each sample allows, then the smallest of them spread as ramps:
    // down over 5 ms ahead of a peak, up over 50 ms after it. Each pass only
    // lowers the gain, so every sample stays under its own bound.
    std::vector<float> g(n, 1.f);
    for (std::size_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        if (a > plafond) g[i] = plafond / a;
    }
    const float montee = 1.f / static_cast<float>(0.05 * taux), descente = 1.f / static_cast<float>(0.005 * taux);
    for (std::size_t i = 1; i < n; ++i) g[i] = std::min(g[i], g[i - 1] + montee);
    for (std::size_t i = n - 1; i-- > 0;) g[i] = std::min(g[i], g[i + 1] + descente);
    for (std::size_t i = 0; i < n; ++i) s[i] = arrondir(x[i] * g[i]);
    return s;
}

void passeBas(std::vector<float>& x, double coupure, double taux) {
    EtatPasseBas etat;
    passeBas(x, coupure, taux, etat);
}

void passeBas(std::vector<float>& x, double coupure, double taux, EtatPasseBas& etat) {
    // Four biquads (bilinear transform), one per pair of the poles evenly
    // spread on the left half circle: Q = 1 / (2 cos(pi (2k + 1) / 16)).
    constexpr int ordre = 8, sections = ordre / 2;
    const double w = 2 * M_PI * coupure / taux, cw = std::cos(w), sw = std::sin(w);
    double b0[sections], b1[sections], a1[sections], a2[sections];
    for (int k = 0; k < sections; ++k) {
        const double q = 1 / (2 * std::cos(M_PI * (2 * k + 1) / (2 * ordre)));
        const double alpha = sw / (2 * q), a0 = 1 + alpha;
        b0[k] = (1 - cw) / 2 / a0, b1[k] = (1 - cw) / a0;  // b2 = b0
        a1[k] = -2 * cw / a0, a2[k] = (1 - alpha) / a0;
    }
    // Sample by sample through the four in turn (transposed direct form II),
    // each section's output rounded to a float as it goes to the next: the
    // four recurrences overlap in the processor instead of running one after
    // the other over the whole sound.
    double z[sections][2];
    for (int k = 0; k < sections; ++k) z[k][0] = etat.z[k][0], z[k][1] = etat.z[k][1];
    for (float& v : x) {
        float u = v;
        for (int k = 0; k < sections; ++k) {
            const double e = u, s = b0[k] * e + z[k][0];
            z[k][0] = b1[k] * e - a1[k] * s + z[k][1];
            z[k][1] = b0[k] * e - a2[k] * s;
            u = static_cast<float>(s);
        }
        v = u;
    }
    for (int k = 0; k < sections; ++k) etat.z[k][0] = z[k][0], etat.z[k][1] = z[k][1];
}

void Prosodie::appliquer(const std::vector<std::int16_t>& son, const std::vector<Phrase>& phrases,
                         const std::vector<std::size_t>* marques, std::vector<std::int16_t>& sortie) {
    sortie.clear();
    flux_.reset();
    appliquerPiece(son, phrases, marques, sortie);
    finir(sortie);
}

void Prosodie::appliquerPiece(const std::vector<std::int16_t>& son, const std::vector<Phrase>& phrases,
                              const std::vector<std::size_t>* marques, std::vector<std::int16_t>& sortie) {
    if (neutre()) {
        sortie.insert(sortie.end(), son.begin(), son.end());
        return;
    }
    if (!flux_) flux_ = std::make_unique<Flux>();
    // Made from the samples themselves, not cleared first.
    std::vector<float> x(son.begin(), son.end());
    for (float& v : x) v /= 32768.f;

    if (!monotone_ || hauteur_ != 1 || etendue_ != 1) {
        const std::vector<std::size_t> trouvees = marques ? std::vector<std::size_t>{}
                                                          : marquerPeriodes(x.data(), x.size(), taux_);
        // A pitch or range that moves every period needs every period
        // marked: the marks given are completed where they leave voiced
        // speech out (those of recordings often do).
        const std::vector<std::size_t> completees =
            marques && (hauteur_ != 1 || etendue_ != 1) ? completerMarques(x, taux_, *marques) : std::vector<std::size_t>{};
        const std::vector<std::size_t>& donnees = !completees.empty() ? completees : marques ? *marques : trouvees;
        const bool fin = !monotone_ && ampleur_ < 1 &&
                         std::any_of(phrases.begin(), phrases.end(), [&](const Phrase& p) {
                             return p.genre == Phrase::question || finSansChute(p, donnees, taux_);
                         });
        const std::vector<std::size_t> prolongees =
            fin ? prolongerFins(donnees, x, phrases, taux_) : std::vector<std::size_t>{};
        const std::vector<std::size_t>& m = prolongees.empty() ? donnees : prolongees;
        std::vector<float> contour, poidsFin, hzFin;
        if (!monotone_) {
            std::vector<Phrase> places = phrases;
            voisees(places, m);
            contour = contourIntonation(places, x.size(), taux_);
            if (ampleur_ < 1) {
                for (float& c : contour) c *= static_cast<float>(ampleur_);
                poidsFin.assign(contour.size(), 0.f);
                hzFin.assign(contour.size(), 0.f);
                finirQuestions(places, m, taux_, poidsFin, hzFin);
                finirAffirmations(places, m, taux_, poidsFin, hzFin);
            }
        }
        // A period's pitch with the intonation's move, at the voice's own range.
        auto melodie = [&contour, &poidsFin, &hzFin](double t, double f0) {
            double st = 0;
            if (!contour.empty()) {
                const double u = t / 0.01;
                const std::size_t i = std::min(contour.size() - 1, static_cast<std::size_t>(u));
                const std::size_t j = std::min(contour.size() - 1, i + 1);
                const double a = std::clamp(u - i, 0.0, 1.0);
                st = contour[i] + (contour[j] - contour[i]) * a;
                if (!poidsFin.empty()) {
                    const double w = poidsFin[i] + (poidsFin[j] - poidsFin[i]) * a;
                    if (w > 0) {
                        // Both ends of the step read where the target is set.
                        const double vise = hzFin[j] > 0 && hzFin[i] > 0 ? hzFin[i] + (hzFin[j] - hzFin[i]) * a
                                                                          : std::max(hzFin[i], hzFin[j]);
                        st = (1 - w) * st + w * 12 * std::log2(vise / f0);
                    }
                }
            }
            return f0 * std::exp2(st / 12);
        };
        std::vector<double> lissee;  // for a widened melody: each mark's smoothed pitch, log2 Hz
        if (etendue_ < 1 && flux_->reference == 0) {
            // Narrowed, the melody closes on one median for the whole text,
            // so that a flat voice stays on one pitch from piece to piece.
            std::vector<double> f0s;
            for (double f : f0DesMarques(m, taux_))
                if (f >= f0Min && f <= f0Max) f0s.push_back(f);
            if (!f0s.empty()) {
                std::nth_element(f0s.begin(), f0s.begin() + static_cast<long>(f0s.size() / 2), f0s.end());
                flux_->reference = f0s[f0s.size() / 2];
            }
        } else if (etendue_ > 1) {
            // Widened, it spreads from the median of the melody's periods
            // so far (elargir), as they would sound at the voice's own
            // range. A text's first piece may be one word: the median is
            // taken again with every piece.
            std::vector<std::size_t>& h = flux_->hauteurs;
            h.resize(static_cast<std::size_t>(48 * std::log2(f0Max / f0Min)) + 1, 0);
            const std::vector<double> f0s = f0DesMarques(m, taux_);
            std::vector<double> notes(f0s.size(), 0);  // log2 Hz, 0 where unvoiced
            for (std::size_t k = 0; k < f0s.size(); ++k) {
                if (f0s[k] <= 0) continue;
                const double f = melodie(static_cast<double>(m[k]) / taux_, f0s[k]);
                notes[k] = std::log2(f);
                // Each period counts for its length: the median of the time
                // the melody spends at each pitch, as it is heard, where the
                // high notes' shorter periods would weigh more.
                if (f >= f0Min && f <= f0Max)
                    h[std::min(h.size() - 1, static_cast<std::size_t>(48 * std::log2(f / f0Min)))] +=
                        static_cast<std::size_t>(std::lround(taux_ / f0s[k]));
            }
            // What widens is the melody over some 50 ms of periods, within
            // their voiced stretch: each period's own jitter, grown with it,
            // would make the voice rough.
            lissee.assign(notes.size(), 0);
            const double demi = 0.025 * taux_;
            for (std::size_t k = 0; k < notes.size(); ++k) {
                if (notes[k] == 0) continue;
                double somme = 0;
                int n = 0;
                for (std::size_t j = k; j < notes.size() && notes[j] != 0 && m[j] - m[k] <= demi; ++j) somme += notes[j], ++n;
                for (std::size_t j = k; j-- > 0 && notes[j] != 0 && m[k] - m[j] <= demi;) somme += notes[j], ++n;
                lissee[k] = somme / n;
            }
            std::size_t total = 0;
            for (std::size_t c : h) total += c;
            std::size_t cumul = 0;
            for (std::size_t i = 0; i < h.size() && total; ++i)
                if ((cumul += h[i]) * 2 >= total) {
                    flux_->reference = f0Min * std::exp2((i + 0.5) / 48);
                    break;
                }
        }
        const double h = hauteur_, e = etendue_, ref = flux_->reference;
        auto cible = [&melodie, &lissee, &m, taux = taux_, h, e, ref](double t, double f0) {
            const double f = melodie(t, f0);
            if (e == 1 || ref <= 0) return f * h;
            if (e > 1) {
                // The period's own pitch, moved as the smoothed melody at its nearest mark is widened.
                const double p = t * taux;
                std::size_t k = static_cast<std::size_t>(
                    std::lower_bound(m.begin(), m.end(), p, [](std::size_t a, double b) { return a < b; }) - m.begin());
                if (k == m.size() || (k > 0 && p - m[k - 1] < m[k] - p)) --k;
                if (k >= lissee.size() || lissee[k] == 0) return f * h;
                const double d = 12 * (lissee[k] - std::log2(ref));
                return f * std::exp2((elargir(d, e) - d) / 12) * h;
            }
            // The pitch wanted, its distance from the reference scaled in semitones.
            return ref * std::pow(f / ref, e) * h;
        };
        x = psola(x.data(), x.size(), taux_, m, cible);
    }
    const double facteur = volume_ * std::pow(10.0, gain_ / 20);
    if (facteur != 1)
        for (float& v : x) v *= static_cast<float>(facteur);
    if (bande_ > 0 && bande_ < taux_ / 2) passeBas(x, bande_, taux_, flux_->filtre);
    std::vector<std::int16_t> limite = limiter(x, taux_);
    // Speed after the pitch: the periods are marked at the pace the voice
    // was recorded at (a vowel sped up fourfold is too short to track), and
    // sonic keeps the pitch it is given.
    if (vitesse_ == 1) {
        sortie.insert(sortie.end(), limite.begin(), limite.end());
        return;
    }
    if (!flux_->sonic) {
        flux_->sonic = sonicCreateStream(static_cast<int>(taux_), 1);
        if (!flux_->sonic) {  // no memory for it: the pace as it is
            sortie.insert(sortie.end(), limite.begin(), limite.end());
            return;
        }
        sonicSetSpeed(flux_->sonic, static_cast<float>(vitesse_));
    }
    const std::size_t morceau = 1 << 16;
    for (std::size_t i = 0; i < limite.size(); i += morceau) {
        const std::size_t k = std::min(morceau, limite.size() - i);
        sonicWriteShortToStream(flux_->sonic, limite.data() + i, static_cast<int>(k));
        lireSonic(flux_->sonic, sortie);
    }
}

void Prosodie::finir(std::vector<std::int16_t>& sortie) {
    if (flux_ && flux_->sonic) {
        sonicFlushStream(flux_->sonic);
        lireSonic(flux_->sonic, sortie);
    }
    flux_.reset();
}

}  // namespace voxcat
