// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder: a recording to a unit file, by analysis-by-synthesis with the engine's own renderer.
#include "encodeur.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "mcd.h"
#include "paire.h"
#include "reechantillonnage.h"
#include "rendu.h"

namespace voxcat {

namespace {

constexpr int nbNiveaux = 255;  // level codes 0..254

// Every segment the search may try, rendered once by the engine. From a level
// P = multiple of 256 to P + delta x 256, sample k is heard as
// P - 32768 + entendu[k]: the offset, its truncation and the byte mapping of
// the player depend on delta and d alone, since P adds whole bytes.
struct Segments {
    int dureeMax;
    std::vector<std::size_t> debut;    // start of duration d in entendu
    std::vector<float> entendu;        // [d][delta + 254][k]
    std::vector<double> somme, carres; // sums of entendu and of its squares, [d][delta + 254]
    std::vector<float> w;
    std::vector<double> wSomme, wCarres;  // the smooth shape: sample k at P + (T - P) x w[k]

    explicit Segments(int dMax) : dureeMax(dMax), debut(dMax + 2) {
        for (int d = 1; d <= dureeMax; ++d) debut[d + 1] = debut[d] + static_cast<std::size_t>(d) * ecarts;
        entendu.resize(debut[dureeMax + 1]);
        somme.resize(static_cast<std::size_t>(dureeMax + 1) * ecarts);
        carres.resize(somme.size());
        w.resize(debut[dureeMax + 1] / ecarts);
        wSomme.resize(dureeMax + 1);
        wCarres.resize(dureeMax + 1);
        std::uint16_t v[maxParSegment];
        for (int d = 1; d <= dureeMax; ++d) {
            for (int delta = -254; delta <= 254; ++delta) {
                const int P = delta >= 0 ? 0 : 254 * 256;
                const int n = segment(P, P + delta * 256, d, v);
                float* e = forme(d, delta);
                double s1 = 0, s2 = 0;
                for (int k = 0; k < n; ++k) {
                    e[k] = static_cast<float>(sonEntendu(v[k]) - (P - niveauDepart));
                    s1 += e[k];
                    s2 += static_cast<double>(e[k]) * e[k];
                }
                somme[static_cast<std::size_t>(d) * ecarts + delta + 254] = s1;
                carres[static_cast<std::size_t>(d) * ecarts + delta + 254] = s2;
                if (delta == 254)
                    for (int k = 0; k < n; ++k) {
                        const double x = static_cast<double>(v[k]) / (254 * 256);
                        w[debut[d] / ecarts + k] = static_cast<float>(x);
                        wSomme[d] += x;
                        wCarres[d] += x * x;
                    }
            }
        }
    }
    static constexpr int ecarts = 2 * 254 + 1;
    float* forme(int d, int delta) {
        return &entendu[debut[d] + static_cast<std::size_t>(delta + 254) * d];
    }
    const float* forme(int d, int delta) const {
        return &entendu[debut[d] + static_cast<std::size_t>(delta + 254) * d];
    }
    const float* lisse(int d) const { return &w[debut[d] / ecarts]; }
};

inline float produit(const float* a, const float* b, int n) {
    // Eight partial sums: independent lanes the compiler can keep in vector registers.
    float s[8] = {};
    int k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j) s[j] += a[k + j] * b[k + j];
    float total = 0;
    for (; k < n; ++k) total += a[k] * b[k];
    for (int j = 0; j < 8; ++j) total += s[j];
    return total;
}

// One kept state of the search: the level code reached at a breakpoint, and
// the segment that reached it. Its cost is needed only while its own
// breakpoint sends segments forward.
struct Etat {
    std::uint8_t niveau, duree, precedent;  // precedent: index among the states kept at t - duree
};

// Candidate states of one breakpoint, before the best are kept.
struct Case {
    double cout[nbNiveaux];
    std::uint8_t duree[nbNiveaux], precedent[nbNiveaux];
    std::vector<std::uint8_t> touches;
    Case() { std::fill(std::begin(cout), std::end(cout), std::numeric_limits<double>::infinity()); }
};

inline double entendu(int niveau) { return static_cast<double>(niveau - niveauDepart); }

// The error is weighted the way the ear and the recording call for, frame
// by frame. Voiced speech has little above 4 kHz and nothing above 11 kHz:
// there W(z) = 1 + z^-1 + 0.5 z^-2, flat through the band of speech and
// 14 to 16 dB down above 16 kHz, so the search does not spend pairs on the
// corners of its own segments up there, yet keeps them quiet enough for the
// signal to noise ratio. Hiss (s, ch, f) is noise spread up to 11 kHz that
// masks an error of its own shape: there the error is flat, which costs the
// fewest pairs for a given error. (Weighting by the speech envelope, A(z/g)
// from a short-term LPC, spent pairs above 11 kHz where the recording has
// nothing: worse on every measure.)
constexpr int ordre = 2;  // taps of the error weighting beyond the first
constexpr int nbPonderations = 2;
constexpr double ponderations[nbPonderations][ordre + 1] = {{1, 1, 0.5}, {1, 0, 0}};
constexpr int voise = 0, souffle = 1;
constexpr double qualiteMin = -40;  // where a ceiling stops lowering: rest nearly throughout
constexpr double qualiteMax = 40;   // where the search for an MCD stops raising
constexpr double penteMcd = 0.082;  // how much ln MCD falls a step of quality, on speech
constexpr int trame = 441;             // 10 ms: how often the weighting may change
constexpr double correlationVoix = 0.875;  // lag-1 correlation of voiced sound at 44.1 kHz, at least

// The weighting of each frame, from the recording's lag-1 correlation over
// the frame and half a frame either side: near 1 for voiced sound, whose
// energy lies low, 0.6 to 0.85 for hiss.
std::vector<std::uint8_t> classerTrames(const std::vector<float>& x) {
    const int N = static_cast<int>(x.size());
    std::vector<std::uint8_t> classe((N + trame - 1) / trame, voise);
    for (int f = 0; f * trame < N; ++f) {
        double a0 = 0, a1 = 0;
        const int debut = std::max(1, f * trame - trame / 2), fin = std::min(N, (f + 1) * trame + trame / 2);
        for (int t = debut; t < fin; ++t) {
            a0 += static_cast<double>(x[t]) * x[t];
            a1 += static_cast<double>(x[t]) * x[t - 1];
        }
        if (a0 > 0 && a1 < correlationVoix * a0) classe[f] = souffle;
    }
    return classe;
}

Unite encoderPasse(const std::vector<float>& enregistrement, const ReglagesEncodeur& r, double qualite) {
    // The rest level is heard as 128, not 0: the whole recording is coded
    // raised by that offset, so that its pauses are exact rest, with no hiss
    // and no step of 128 between speech and pause.
    std::vector<float> cible(enregistrement);
    for (float& x : cible) x += decalageRepos;
    const int N = static_cast<int>(cible.size());
    const int dureeMax = std::clamp(r.dureeMax, 2, maxParSegment);
    const int faisceau = std::clamp(r.faisceau, 1, 64);
    static thread_local std::unique_ptr<Segments> cache;
    if (!cache || cache->dureeMax != dureeMax) cache = std::make_unique<Segments>(dureeMax);
    const Segments& segments = *cache;

    // The filters run on across segments, so each state carries the error
    // its path leaves; a segment is weighted by the filter of the frame it
    // starts in.
    const std::vector<std::uint8_t> classes = classerTrames(enregistrement);
    double puissance = 0;
    for (float x : enregistrement) puissance += static_cast<double>(x) * x;
    puissance = N ? puissance / N : 0;
    // Penalty of one pair code, in weighted squared error: a fraction of the
    // mean power. The floor, a quiet voice's power, keeps silence from buying
    // pairs that only shave the rest level's 128 of offset.
    const double lambda = std::max(puissance, 1e7) * std::pow(10.0, -qualite / 10.0) * 0.063;

    // Segment shapes through each filter, drawn when first asked for.
    struct Filtre {
        const double* w;
        std::vector<float> filtrees, lisseF;
        std::vector<double> carresF, lisseF2;
        std::vector<bool> trace, traceLisse;
        double cumul[maxParSegment + 1];  // sum of w[0..k]: a constant level through the filter
    };
    std::vector<Filtre> filtres(nbPonderations);
    for (int c = 0; c < nbPonderations; ++c) {
        Filtre& f = filtres[c];
        f.w = ponderations[c];
        f.filtrees.resize(segments.entendu.size());
        f.carresF.resize(static_cast<std::size_t>(dureeMax + 1) * Segments::ecarts);
        f.trace.resize(f.carresF.size());
        f.lisseF.resize(segments.w.size());
        f.lisseF2.resize(dureeMax + 1);
        f.traceLisse.resize(dureeMax + 1);
        for (int k = 0; k <= maxParSegment; ++k) f.cumul[k] = (k ? f.cumul[k - 1] : 0) + (k <= ordre ? f.w[k] : 0);
    }
    auto filtrer = [](const double* w, const float* x, float* sortie, int d, double& s2) {
        s2 = 0;
        for (int k = 0; k < d; ++k) {
            double s = 0;
            for (int j = 0; j <= ordre && j <= k; ++j) s += w[j] * x[k - j];
            sortie[k] = static_cast<float>(s);
            s2 += s * s;
        }
    };
    auto forme = [&](Filtre& f, int d, int delta) -> const float* {
        const std::size_t i = static_cast<std::size_t>(d) * Segments::ecarts + delta + 254;
        float* sortie = &f.filtrees[segments.forme(d, delta) - segments.entendu.data()];
        if (!f.trace[i]) {
            filtrer(f.w, segments.forme(d, delta), sortie, d, f.carresF[i]);
            f.trace[i] = true;
        }
        return sortie;
    };
    auto lisse = [&](Filtre& f, int d) -> const float* {
        float* sortie = &f.lisseF[segments.lisse(d) - segments.w.data()];
        if (!f.traceLisse[d]) {
            filtrer(f.w, segments.lisse(d), sortie, d, f.lisseF2[d]);
            f.traceLisse[d] = true;
        }
        return sortie;
    };

    // Breakpoint t receives segments from t - dureeMax .. t - 1: a ring of
    // dureeMax + 1 breakpoints holds everything still open.
    const int anneau = dureeMax + 1;
    std::vector<Case> cases(anneau);
    std::vector<double> couts(faisceau);
    std::vector<Etat> etats(static_cast<std::size_t>(N + 1) * faisceau);
    std::vector<std::uint8_t> nbEtats(N + 1);
    // Per kept state: the weighted target of what follows, given its past.
    std::vector<float> cibleP(static_cast<std::size_t>(faisceau) * dureeMax);
    std::vector<double> u2(static_cast<std::size_t>(faisceau) * (dureeMax + 1));
    double yz[maxParSegment];

    etats[0] = {static_cast<std::uint8_t>(niveauRepos), 0, 0};
    couts[0] = 0;
    nbEtats[0] = 1;
    for (int t = 0; t <= N; ++t) {
        if (t > 0) {
            Case& c = cases[t % anneau];
            auto& tn = c.touches;
            const std::size_t garde = std::min<std::size_t>(faisceau, tn.size());
            std::partial_sort(tn.begin(), tn.begin() + garde, tn.end(),
                              [&](std::uint8_t a, std::uint8_t b) { return c.cout[a] < c.cout[b]; });
            Etat* e = &etats[static_cast<std::size_t>(t) * faisceau];
            for (std::size_t i = 0; i < garde; ++i) {
                e[i] = {tn[i], c.duree[tn[i]], c.precedent[tn[i]]};
                couts[i] = c.cout[tn[i]];
            }
            nbEtats[t] = static_cast<std::uint8_t>(garde);
            for (auto n : tn) c.cout[n] = std::numeric_limits<double>::infinity();
            tn.clear();
        }
        if (t == N) break;
        if (r.avancement && t % frequenceUnites == 0) r.avancement(static_cast<double>(t) / N);
        const Etat* e = &etats[static_cast<std::size_t>(t) * faisceau];
        const int fin = std::min(dureeMax, N - t);
        Filtre& filtre = filtres[classes[t / trame]];
        const double* w = filtre.w;
        const double* cumul = filtre.cumul;
        // The recording from t through the filter, from rest.
        for (int k = 0; k < fin; ++k) {
            double s = 0;
            for (int j = 0; j <= ordre && j <= k; ++j) s += w[j] * cible[t + k - j];
            yz[k] = s;
        }
        for (int i = 0; i < nbEtats[t]; ++i) {
            // The error this state's path leaves in the last ordre samples
            // rings on through the filter.
            double passe[ordre + 1] = {};  // passe[j]: error at t - j
            int j = 1, tt = t, idx = i;
            while (j <= ordre && tt > 0) {
                const Etat& s = etats[static_cast<std::size_t>(tt) * faisceau + idx];
                const int t0 = tt - s.duree;
                const int avant = etats[static_cast<std::size_t>(t0) * faisceau + s.precedent].niveau;
                const float* g = segments.forme(s.duree, s.niveau - avant);
                const double p0 = entendu(avant * 256);
                for (int k = s.duree - 1; k >= 0 && j <= ordre; --k, ++j) passe[j] = cible[t0 + k] - (p0 + g[k]);
                tt = t0;
                idx = s.precedent;
            }
            const double p = entendu(e[i].niveau * 256);
            float* ui = &cibleP[static_cast<std::size_t>(i) * dureeMax];
            double* u2i = &u2[static_cast<std::size_t>(i) * (dureeMax + 1)];
            u2i[0] = 0;
            for (int k = 0; k < fin; ++k) {
                double s = yz[k] - p * cumul[k];
                for (int jj = k + 1; jj <= ordre; ++jj) s += w[jj] * passe[jj - k];
                ui[k] = static_cast<float>(s);
                u2i[k + 1] = u2i[k] + s * s;
            }
        }
        for (int d = 1; d <= fin; ++d) {
            const float* wf = lisse(filtre, d);
            const double inverseW2 = filtre.lisseF2[d] > 0 ? 1.0 / filtre.lisseF2[d] : 0;
            const double* carres = &filtre.carresF[static_cast<std::size_t>(d) * Segments::ecarts + 254];
            Case& arrivee = cases[(t + d) % anneau];
            for (int i = 0; i < nbEtats[t]; ++i) {
                const int Lp = e[i].niveau;
                const float* ui = &cibleP[static_cast<std::size_t>(i) * dureeMax];
                // Weighted squared error of the filtered segment against ui.
                const double fixe = u2[static_cast<std::size_t>(i) * (dureeMax + 1) + d] + couts[i] + lambda;
                auto essayer = [&](int c) {
                    const int delta = c - Lp;
                    const float* g = forme(filtre, d, delta);
                    const double cout = fixe + carres[delta] - 2 * produit(g, ui, d);
                    if (cout < arrivee.cout[c]) {
                        if (std::isinf(arrivee.cout[c])) arrivee.touches.push_back(static_cast<std::uint8_t>(c));
                        arrivee.cout[c] = cout;
                        arrivee.duree[c] = static_cast<std::uint8_t>(d);
                        arrivee.precedent[c] = static_cast<std::uint8_t>(i);
                    }
                };
                if (t + d == N) {
                    essayer(niveauRepos);
                    continue;
                }
                // The smooth shape's least-squares target picks the codes to try.
                const double T = Lp * 256.0 + produit(wf, ui, d) * inverseW2;
                const int c0 = static_cast<int>(std::clamp(T * (1.0 / 256), 0.0, 253.0));
                essayer(c0);
                essayer(c0 + 1);
            }
        }
    }

    // Back from the rest level at the end, then the pairs in order.
    std::vector<std::pair<int, int>> paires;
    int idx = -1;
    for (int i = 0; i < nbEtats[N]; ++i)
        if (etats[static_cast<std::size_t>(N) * faisceau + i].niveau == niveauRepos) idx = i;
    for (int t = N; t > 0 && idx >= 0;) {
        const Etat& e = etats[static_cast<std::size_t>(t) * faisceau + idx];
        paires.emplace_back(e.niveau, e.duree);
        t -= e.duree;
        idx = e.precedent;
    }
    std::reverse(paires.begin(), paires.end());

    Unite u;
    int P = niveauDepart;
    std::uint16_t v[maxParSegment];
    for (auto [niveau, duree] : paires) {
        u.octets.push_back(encoder(niveau));
        u.octets.push_back(encoder(duree));
        const int n = segment(P, niveau * 256, duree, v);
        for (int k = 0; k < n; ++k) u.entendu.push_back(sonEntendu(v[k]));
        P = niveau * 256;
    }
    u.snr = rapportSignalBruit(enregistrement, u.entendu);
    u.qualite = qualite;
    return u;
}

// The quick search: one state per breakpoint, three times quicker, 3 to 6 %
// more bytes and about 6 % more MCD than the full one on speech.
ReglagesEncodeur recherche(const ReglagesEncodeur& r) {
    ReglagesEncodeur rapide = r;
    rapide.faisceau = 1;
    rapide.avancement = nullptr;
    return rapide;
}

double mcdDe(const std::vector<float>& enregistrement, const Unite& u) {
    const std::vector<float> entendu(u.entendu.begin(), u.entendu.end());
    return distanceMel(enregistrement, frequenceUnites, entendu, frequenceUnites).mcd;
}

// The unit at qualite, or, where that would spend more than the ceiling, at
// the highest quality that keeps to it. rapide: what the quick search spent
// at qualite, in bytes per second, when already known (else negative).
Unite auPlafond(const std::vector<float>& enregistrement, const ReglagesEncodeur& r, double qualite,
                double rapide = -1) {
    const double secondes = static_cast<double>(enregistrement.size()) / frequenceUnites;
    if (r.debitMax <= 0 || secondes == 0) return encoderPasse(enregistrement, r, qualite);
    // Under a ceiling, a search three times quicker, one state per
    // breakpoint, tells what the quality asked for would spend: 3 to 6 %
    // more bytes than the full search on speech. Where that is over the
    // ceiling, the quality comes down by speech's slope, about 6 % fewer
    // bytes per step, aiming 1 % under.
    const double vise = 0.99 * r.debitMax, pente = std::log(1.062), surcout = 1.045;
    auto debit = [&](const Unite& u) { return u.octets.size() / secondes; };
    const double demandee = qualite;
    if (rapide < 0) rapide = debit(encoderPasse(enregistrement, recherche(r), qualite));
    const double estime = rapide / surcout;
    if (estime <= vise) return encoderPasse(enregistrement, r, qualite);
    qualite = std::max(qualiteMin, qualite - std::log(estime / vise) / pente);
    // Sounds unlike speech (hiss, loud tones) fall off that slope: down
    // again from what the unit spent while it is over, then false position
    // between a quality over the ceiling and one far under it; a few full
    // searches at most, since nothing brings a unit below one pair per
    // longest segment, keeping the best unit that fits.
    double haut = demandee, fHaut = std::log(estime / vise), bas = 0, fBas = 0;
    bool sous = false;
    int dernier = 0;  // the side the last unit fell on: an end kept twice counts half (Illinois)
    Unite u = encoderPasse(enregistrement, r, qualite), garde;
    for (int tour = 0; tour < 8; ++tour) {
        const double f = std::log(debit(u) / vise);
        const int cote = debit(u) <= r.debitMax ? 1 : -1;
        if (cote > 0) {
            if (f > -0.1) return u;
            if (!sous || f > fBas) garde = u;
            sous = true;
            bas = qualite;
            fBas = f;
            if (dernier > 0) fHaut /= 2;
        } else {
            haut = qualite;
            fHaut = f;
            if (dernier < 0 && sous) fBas /= 2;
        }
        dernier = cote;
        if (sous) qualite = bas + (haut - bas) * -fBas / (fHaut - fBas);
        else qualite = std::max(qualiteMin, qualite - f / pente - 0.25);
        if (!sous && haut == qualiteMin) break;
        u = encoderPasse(enregistrement, r, qualite);
    }
    return debit(u) <= r.debitMax || !sous ? u : garde;
}

// The quality whose unit comes within the MCD aimed at for the fewest
// bytes, found with the quick search, whose MCD stays about 6 % above the
// full one's: the quick one aims that much higher. MCD falls by about 8 % a
// step of quality on speech: from the quality asked, a step along that slope,
// then false position on the logarithm of MCD between a quality over the
// target and one under it (Illinois: an end kept twice counts half), until
// within 8 % under it. A quality whose quick unit spends over the ceiling is
// as far as the search goes up. NaN when the sound is too short to measure;
// debit: what the quick unit found spent, in bytes per second.
double qualitePourMcd(const std::vector<float>& x, const ReglagesEncodeur& r, double& debit,
                      const std::function<void(double)>& avance) {
    constexpr double ecartRapide = 1.06, pasMax = 8;
    constexpr int essaisMax = 5;
    const double secondes = static_cast<double>(x.size()) / frequenceUnites;
    const double cible = r.mcdVise * ecartRapide;
    // f = ln(MCD / target): negative within it. The two ends of the bracket.
    double qOk = 0, fOk = 0, dOk = -1, qKo = 0, fKo = 0, dKo = -1;
    bool ok = false, ko = false;
    int dernier = 0;
    double q = std::clamp(r.qualite, qualiteMin, qualiteMax);
    for (int essai = 0; essai < essaisMax; ++essai) {
        const Unite u = encoderPasse(x, recherche(r), q);
        if (avance) avance(static_cast<double>(essai + 1) / essaisMax);
        const double m = mcdDe(x, u);
        if (std::isnan(m)) return m;
        const double f = std::log(m / cible), d = u.octets.size() / secondes;
        if (f <= 0) {
            if (!ok || q < qOk) qOk = q, fOk = f, dOk = d;
            if (dernier > 0 && ko) fKo /= 2;
            ok = true;
            dernier = 1;
            if (f >= std::log(0.92)) break;
        } else {
            if (!ko || q > qKo) qKo = q, fKo = f, dKo = d;
            if (dernier < 0 && ok) fOk /= 2;
            ko = true;
            dernier = -1;
            if (r.debitMax > 0 && d > r.debitMax) break;  // more quality, the ceiling would take it back
        }
        double suivante;
        if (ok && ko)
            suivante = qKo + (qOk - qKo) * fKo / (fKo - fOk);
        else  // aiming 2.5 % under
            suivante = q + std::clamp((f - std::log(0.975)) / penteMcd, -pasMax, pasMax);
        // A tenth of a step at least, towards the other side of the target.
        if (std::fabs(suivante - q) < 0.1) suivante = q + (f > 0 ? 0.1 : -0.1);
        suivante = std::clamp(suivante, qualiteMin, qualiteMax);
        if (suivante == q) break;  // at an end of the scale
        q = suivante;
    }
    debit = ok ? dOk : dKo;
    return ok ? qOk : qKo;
}

}  // namespace

Unite encoderUnite(const std::vector<float>& enregistrement, const ReglagesEncodeur& r) {
    // The progress shown never goes back, though the unit may take several
    // passes; where an MCD is aimed at, the search takes its first 40 %.
    constexpr double partRecherche = 0.4;
    double montre = -1;
    auto montrer = [&](double f) {
        if (r.avancement && f > montre) {
            montre = f;
            r.avancement(f);
        }
    };
    ReglagesEncodeur finale = r;
    if (r.avancement) finale.avancement = montrer;
    if (!(r.mcdVise > 0) || enregistrement.empty()) return auPlafond(enregistrement, finale, r.qualite);
    montrer(0);
    double debit = -1;
    const double q = qualitePourMcd(enregistrement, r, debit, [&](double f) { montrer(partRecherche * f); });
    if (std::isnan(q)) return auPlafond(enregistrement, finale, r.qualite);
    if (r.avancement) finale.avancement = [&](double f) { montrer(partRecherche + (1 - partRecherche) * f); };
    Unite u = auPlafond(enregistrement, finale, q, debit);
    u.mcd = mcdDe(enregistrement, u);
    // The full search missed the target where the quick one met it: once
    // more a little higher, unless the ceiling already holds the quality.
    if (u.mcd > r.mcdVise && u.qualite >= q && q < qualiteMax) {
        const double plus = std::min(qualiteMax, q + std::max(0.25, std::log(u.mcd / (0.975 * r.mcdVise)) / penteMcd));
        Unite v = auPlafond(enregistrement, finale, plus);
        v.mcd = mcdDe(enregistrement, v);
        if (v.mcd < u.mcd) u = std::move(v);
    }
    return u;
}

double rapportSignalBruit(const std::vector<float>& cible, const std::vector<std::int16_t>& entendu) {
    double signal = 0, bruit = 0;
    for (std::size_t i = 0; i < cible.size(); ++i) {
        const double x = cible[i];
        const double e = (i < entendu.size() ? entendu[i] : decalageRepos) - decalageRepos - x;
        signal += x * x;
        bruit += e * e;
    }
    if (bruit == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(signal / bruit);
}

bool lireEnregistrement(const std::string& nom, std::vector<float>& son, std::string& erreur) {
    SF_INFO info{};
    SNDFILE* f = sf_open(nom.c_str(), SFM_READ, &info);
    if (!f) {
        erreur = sf_strerror(nullptr);
        return false;
    }
    // Read as float in -1..1 whatever the stored format, and mix down.
    std::vector<float> trames;
    std::vector<float> bloc(static_cast<std::size_t>(4096) * info.channels);
    sf_count_t lues;
    while ((lues = sf_readf_float(f, bloc.data(), 4096)) > 0)
        for (sf_count_t i = 0; i < lues; ++i) {
            float somme = 0;
            for (int c = 0; c < info.channels; ++c) somme += bloc[i * info.channels + c];
            trames.push_back(somme / info.channels);
        }
    const int etat = sf_error(f);
    sf_close(f);
    if (etat != SF_ERR_NO_ERROR) {
        erreur = sf_error_number(etat);
        return false;
    }
    if (!reechantillonner(trames, info.samplerate, frequenceUnites, trames, erreur)) return false;
    // A float file may hold infinities or NaNs, and huge values the resampler
    // turns into them: no sound to encode.
    for (float x : trames)
        if (!std::isfinite(x * 32768.0f)) {
            erreur = "valeurs infinies ou non numeriques";
            return false;
        }
    son.resize(trames.size());
    for (std::size_t i = 0; i < trames.size(); ++i) son[i] = trames[i] * 32768.0f;
    return true;
}

void rognerSilence(std::vector<float>& son, double seuil) {
    float crete = 0;
    for (float x : son) crete = std::max(crete, std::fabs(x));
    const float limite = static_cast<float>(crete * seuil);
    std::size_t debut = 0, fin = son.size();
    while (debut < fin && std::fabs(son[debut]) <= limite) ++debut;
    while (fin > debut && std::fabs(son[fin - 1]) <= limite) --fin;
    son.erase(son.begin() + static_cast<std::ptrdiff_t>(fin), son.end());
    son.erase(son.begin(), son.begin() + static_cast<std::ptrdiff_t>(debut));
}

void normaliser(std::vector<float>& son, double crete) {
    float max = 0;
    for (float x : son) max = std::max(max, std::fabs(x));
    if (max == 0) return;
    const float gain = static_cast<float>(crete / max);
    for (float& x : son) x *= gain;
}

}  // namespace voxcat
