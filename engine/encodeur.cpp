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

}  // namespace

Unite encoderUnite(const std::vector<float>& cible, const ReglagesEncodeur& r) {
    const int N = static_cast<int>(cible.size());
    const int dureeMax = std::clamp(r.dureeMax, 2, maxParSegment);
    const int faisceau = std::clamp(r.faisceau, 1, 64);
    static thread_local std::unique_ptr<Segments> cache;
    if (!cache || cache->dureeMax != dureeMax) cache = std::make_unique<Segments>(dureeMax);
    const Segments& segments = *cache;

    // Penalty of one pair code, in squared error: a fraction of the mean power.
    // The floor, a quiet voice's power, keeps silence from buying pairs that
    // only shave the rest level's 128 of offset.
    double puissance = 0;
    for (float x : cible) puissance += static_cast<double>(x) * x;
    puissance = N ? puissance / N : 0;
    const double lambda = std::max(puissance, 1e7) * std::pow(10.0, -r.qualite / 10.0) * 0.063;

    std::vector<double> sy(N + 1), syy(N + 1);
    for (int i = 0; i < N; ++i) {
        sy[i + 1] = sy[i] + cible[i];
        syy[i + 1] = syy[i] + static_cast<double>(cible[i]) * cible[i];
    }

    // Breakpoint t receives segments from t - dureeMax .. t - 1: a ring of
    // dureeMax + 1 breakpoints holds everything still open.
    const int anneau = dureeMax + 1;
    std::vector<Case> cases(anneau);
    std::vector<double> couts(faisceau);
    std::vector<Etat> etats(static_cast<std::size_t>(N + 1) * faisceau);
    std::vector<std::uint8_t> nbEtats(N + 1);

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
        const Etat* e = &etats[static_cast<std::size_t>(t) * faisceau];
        const int fin = std::min(dureeMax, N - t);
        for (int d = 1; d <= fin; ++d) {
            const float* y = &cible[t];
            const double swy = produit(segments.lisse(d), y, d);
            const double s1 = sy[t + d] - sy[t], s2 = syy[t + d] - syy[t];
            const double W1 = segments.wSomme[d], W2 = segments.wCarres[d], inverseW2 = 1.0 / W2;
            const double* somme = &segments.somme[static_cast<std::size_t>(d) * Segments::ecarts + 254];
            const double* carres = &segments.carres[static_cast<std::size_t>(d) * Segments::ecarts + 254];
            Case& arrivee = cases[(t + d) % anneau];
            for (int i = 0; i < nbEtats[t]; ++i) {
                const int Lp = e[i].niveau;
                const double p = entendu(Lp * 256);
                // Squared error of heard p + g[k] against y[k], g the rendered offsets.
                const double fixe = s2 - 2 * p * s1 + d * p * p + couts[i] + lambda;
                const double swr = swy - p * W1;
                auto essayer = [&](int c) {
                    const int delta = c - Lp;
                    const double gy = produit(segments.forme(d, delta), y, d);
                    const double err = carres[delta] + 2 * p * somme[delta] - 2 * gy;
                    const double cout = fixe + err;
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
                const double T = Lp * 256.0 + swr * inverseW2;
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
    u.snr = rapportSignalBruit(cible, u.entendu);
    return u;
}

double rapportSignalBruit(const std::vector<float>& cible, const std::vector<std::int16_t>& entendu) {
    double signal = 0, bruit = 0;
    for (std::size_t i = 0; i < cible.size(); ++i) {
        const double x = cible[i];
        const double e = (i < entendu.size() ? entendu[i] : 0) - x;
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
