// The encoder: a recording to a unit file, by analysis-by-synthesis with the engine's own renderer.
#include "encodeur.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "paire.h"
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

constexpr int ordre = 1;  // taps of the error weighting beyond the first

}  // namespace

Unite encoderUnite(const std::vector<float>& enregistrement, const ReglagesEncodeur& r) {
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

    // The error is weighted by W(z) = 1 + b z^-1, which falls towards 22 kHz:
    // the search no longer spends pairs on the segments' corners, far above
    // what the ear and the recording hold, and those bytes go to the band
    // of speech. (Weighting by the speech envelope, A(z/gamma) from a
    // short-term LPC, spent them above 11 kHz instead, where the recording
    // has nothing: worse on every measure.) The filter runs on across
    // segments, so each state carries the error its path leaves.
    const double w[ordre + 1] = {1, std::clamp(r.ponderation, 0.0, 1.0)};
    double puissance = 0;
    for (float x : enregistrement) puissance += static_cast<double>(x) * x;
    puissance = N ? puissance / N : 0;
    // Penalty of one pair code, in weighted squared error: a fraction of the
    // mean power. The floor, a quiet voice's power, keeps silence from buying
    // pairs that only shave the rest level's 128 of offset.
    const double lambda = std::max(puissance, 1e7) * std::pow(10.0, -r.qualite / 10.0) * 0.063;

    // Segment shapes through the filter, drawn when first asked for.
    const std::size_t nbFormes = segments.entendu.size();
    std::vector<float> filtrees(nbFormes);
    std::vector<double> carresF(static_cast<std::size_t>(dureeMax + 1) * Segments::ecarts);
    std::vector<bool> trace(carresF.size());
    std::vector<float> lisseF(segments.w.size());
    std::vector<double> lisseF2(dureeMax + 1);
    std::vector<bool> traceLisse(dureeMax + 1);
    double cumul[maxParSegment + 1];  // sum of w[0..k]: a constant level through the filter
    for (int k = 0; k <= maxParSegment; ++k) cumul[k] = (k ? cumul[k - 1] : 0) + (k <= ordre ? w[k] : 0);
    auto filtrer = [&](const float* x, float* sortie, int d, double& s2) {
        s2 = 0;
        for (int k = 0; k < d; ++k) {
            double s = 0;
            for (int j = 0; j <= ordre && j <= k; ++j) s += w[j] * x[k - j];
            sortie[k] = static_cast<float>(s);
            s2 += s * s;
        }
    };
    auto forme = [&](int d, int delta) -> const float* {
        const std::size_t i = static_cast<std::size_t>(d) * Segments::ecarts + delta + 254;
        float* f = &filtrees[segments.forme(d, delta) - segments.entendu.data()];
        if (!trace[i]) {
            filtrer(segments.forme(d, delta), f, d, carresF[i]);
            trace[i] = true;
        }
        return f;
    };
    auto lisse = [&](int d) -> const float* {
        float* f = &lisseF[segments.lisse(d) - segments.w.data()];
        if (!traceLisse[d]) {
            filtrer(segments.lisse(d), f, d, lisseF2[d]);
            traceLisse[d] = true;
        }
        return f;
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
            const float* wf = lisse(d);
            const double inverseW2 = lisseF2[d] > 0 ? 1.0 / lisseF2[d] : 0;
            const double* carres = &carresF[static_cast<std::size_t>(d) * Segments::ecarts + 254];
            Case& arrivee = cases[(t + d) % anneau];
            for (int i = 0; i < nbEtats[t]; ++i) {
                const int Lp = e[i].niveau;
                const float* ui = &cibleP[static_cast<std::size_t>(i) * dureeMax];
                // Weighted squared error of the filtered segment against ui.
                const double fixe = u2[static_cast<std::size_t>(i) * (dureeMax + 1) + d] + couts[i] + lambda;
                auto essayer = [&](int c) {
                    const int delta = c - Lp;
                    const float* g = forme(d, delta);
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
    if (info.samplerate != frequenceUnites && !trames.empty()) {
        const double rapport = static_cast<double>(frequenceUnites) / info.samplerate;
        std::vector<float> sortie(static_cast<std::size_t>(trames.size() * rapport) + 16);
        SRC_DATA donnees{};
        donnees.data_in = trames.data();
        donnees.input_frames = static_cast<long>(trames.size());
        donnees.data_out = sortie.data();
        donnees.output_frames = static_cast<long>(sortie.size());
        donnees.src_ratio = rapport;
        const int e = src_simple(&donnees, SRC_SINC_MEDIUM_QUALITY, 1);
        if (e != 0) {
            erreur = src_strerror(e);
            return false;
        }
        sortie.resize(static_cast<std::size_t>(donnees.output_frames_gen));
        trames.swap(sortie);
    }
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
