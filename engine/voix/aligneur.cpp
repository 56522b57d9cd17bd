// SPDX-License-Identifier: GPL-3.0-or-later
// The aligner: libespeak-ng reads the text with phoneme events, time warping on mel cepstra places them on the recording.
#include "aligneur.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <limits>

#include "espeak.h"
#include "reechantillonnage.h"
#include "spectre.h"

namespace voxcat {

namespace {

constexpr int longueurTrame = 400;  // 25 ms at 16 kHz
constexpr int avanceTrame = 80;     // 5 ms
constexpr int bandes = 24;
constexpr int cepstres = 13;                // c0..c12
constexpr int dimension = 2 * cepstres;     // and their deltas
constexpr double marge = 0.1;               // s of silence kept around the speech of both sounds
constexpr int vitesseEspeak = 175;          // libespeak-ng's default words per minute

using Trame = std::array<float, dimension>;

// libespeak-ng's callback writes into the reading under way.
Lecture* enCours = nullptr;
bool motSuivant = false;

int recevoir(short* w, int n, espeak_EVENT* ev) {
    if (w && n > 0)
        for (int i = 0; i < n; ++i) enCours->son.push_back(w[i]);
    for (; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev) {
        if (ev->type == espeakEVENT_WORD) motSuivant = true;
        if (ev->type != espeakEVENT_PHONEME) continue;
        char nom[9] = {};
        std::memcpy(nom, ev->id.string, 8);  // not terminated when all 8 bytes are used
        std::string propre;
        for (const char* c = nom; *c; ++c)
            if (*c != '\'' && *c != ',' && *c != '%' && *c != '=') propre += *c;
        if (propre.empty()) continue;
        Phone p;
        p.nom = propre;
        p.debut = static_cast<double>(ev->sample);
        p.debutMot = motSuivant && propre[0] != '_';
        p.accent = std::strchr(nom, '\'') != nullptr;
        if (p.debutMot) motSuivant = false;
        enCours->phones.push_back(p);
    }
    return 0;
}

// The callback for every reading of this process, set once.
bool demarrer() {
    static const bool pret = [] {
        if (demarrerEspeak() == 0) return false;
        espeak_SetSynthCallback(recevoir);
        return true;
    }();
    return pret;
}

// Mel cepstra c0..c12 and their deltas every 5 ms of a 16 kHz sound, each
// dimension brought to mean 0 and deviation 1 over the sound.
std::vector<Trame> caracteristiques(const std::vector<float>& x) {
    if (x.size() < static_cast<std::size_t>(longueurTrame)) return {};
    const std::size_t n = (x.size() - longueurTrame) / avanceTrame + 1;
    // 60 dB under the loudest band is the floor: pauses of both sounds look alike.
    AnalyseMel analyse;
    analyse.avance = avanceTrame;
    analyse.bandes = bandes;
    analyse.fMin = 60;
    analyse.plancher = 60;
    analyse.premier = 0;
    analyse.nombre = cepstres;
    const std::vector<double> plat = cepstresMel(std::vector<double>(x.begin(), x.end()), analyse);
    std::vector<Trame> c(n);
    for (std::size_t t = 0; t < n; ++t)
        for (int i = 0; i < cepstres; ++i) c[t][i] = static_cast<float>(plat[t * cepstres + i]);
    const auto a_ = [&](std::ptrdiff_t t) -> const Trame& {
        return c[static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(t, 0, static_cast<std::ptrdiff_t>(n) - 1))];
    };
    for (std::size_t t = 0; t < n; ++t) {
        const auto u = static_cast<std::ptrdiff_t>(t);
        for (int i = 0; i < cepstres; ++i)
            c[t][cepstres + i] = (a_(u + 1)[i] - a_(u - 1)[i] + 2 * (a_(u + 2)[i] - a_(u - 2)[i])) / 10;
    }
    for (int d = 0; d < dimension; ++d) {
        double s = 0, s2 = 0;
        for (const auto& f : c) s += f[d], s2 += static_cast<double>(f[d]) * f[d];
        const double m = s / n, e = std::sqrt(std::max(s2 / n - m * m, 1e-9));
        for (auto& f : c) f[d] = static_cast<float>((f[d] - m) / e);
    }
    return c;
}

float distance(const Trame& a, const Trame& b) {
    float s = 0;
    for (int d = 0; d < dimension; ++d) s += (a[d] - b[d]) * (a[d] - b[d]);
    return std::sqrt(s / dimension);
}

// The path of least cost from (0, 0) to (n - 1, m - 1) with steps (1, 1),
// (2, 1) and (1, 2), so that it never runs flatter than 1/2 or steeper than 2;
// a long step counts the cell it jumps over. For each frame of b, the mean
// frame of a matched with it and the mean distance between them. False when the slope limit leaves no path.
bool deformer(const std::vector<Trame>& a, const std::vector<Trame>& b, std::vector<double>& versA,
              std::vector<double>& ecartB, double& cout) {
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    if (n < 2 || m < 2 || n > 2 * m - 1 || m > 2 * n - 1) return false;
    // The cells within the slope limit from both ends.
    std::vector<long> lo(n), hi(n);
    std::vector<std::size_t> base(n + 1, 0);
    for (long i = 0; i < n; ++i) {
        lo[i] = std::max((i + 1) / 2, m - 1 - 2 * (n - 1 - i));
        hi[i] = std::min(2 * i, m - 1 - (n - i) / 2);
        lo[i] = std::max(lo[i], 0L);
        hi[i] = std::min(hi[i], m - 1);
        base[i + 1] = base[i] + static_cast<std::size_t>(std::max(0L, hi[i] - lo[i] + 1));
    }
    std::vector<std::uint8_t> pas(base[n]);
    const float infini = std::numeric_limits<float>::infinity();
    std::vector<float> D0(m, infini), D1(m, infini), D2(m, infini);  // rows i, i - 1, i - 2
    std::vector<float> d0(m, 0), d1(m, 0);                           // distances of rows i, i - 1
    for (long i = 0; i < n; ++i) {
        std::swap(D2, D1);
        std::swap(D1, D0);
        std::swap(d1, d0);
        std::fill(D0.begin(), D0.end(), infini);
        for (long j = lo[i]; j <= hi[i]; ++j) d0[j] = distance(a[i], b[j]);
        for (long j = lo[i]; j <= hi[i]; ++j) {
            float meilleur = infini;
            std::uint8_t k = 0;
            if (i == 0 && j == 0) meilleur = 0;
            if (i >= 1 && j >= 1 && D1[j - 1] < meilleur) meilleur = D1[j - 1], k = 0;
            if (i >= 2 && j >= 1 && std::isfinite(D2[j - 1])) {
                const float v = D2[j - 1] + d1[j];
                if (v < meilleur) meilleur = v, k = 1;
            }
            if (i >= 1 && j >= 2 && j - 1 >= lo[i] && std::isfinite(D1[j - 2])) {
                const float v = D1[j - 2] + d0[j - 1];
                if (v < meilleur) meilleur = v, k = 2;
            }
            if (!std::isfinite(meilleur)) continue;
            D0[j] = meilleur + d0[j];
            pas[base[i] + static_cast<std::size_t>(j - lo[i])] = k;
        }
        // d1 must hold row i - 1 over row i's span for the step (2, 1) of the next row.
        if (i + 1 < n)
            for (long j = lo[i + 1]; j <= hi[i + 1]; ++j)
                if (j < lo[i] || j > hi[i]) d0[j] = distance(a[i], b[j]);
    }
    if (!std::isfinite(D0[m - 1])) return false;

    std::vector<double> somme(m, 0), distances(m, 0);
    std::vector<int> nombre(m, 0);
    long cellules = 0;
    auto visiter = [&](long i, long j) {
        somme[j] += i;
        distances[j] += distance(a[i], b[j]);
        ++nombre[j];
        ++cellules;
    };
    long i = n - 1, j = m - 1;
    while (true) {
        visiter(i, j);
        if (i == 0 && j == 0) break;
        const std::uint8_t k = pas[base[i] + static_cast<std::size_t>(j - lo[i])];
        if (k == 0) {
            --i, --j;
        } else if (k == 1) {
            visiter(i - 1, j);
            i -= 2, --j;
        } else {
            visiter(i, j - 1);
            --i, j -= 2;
        }
    }
    versA.assign(m, 0);
    ecartB.assign(m, 0);
    for (long t = 0; t < m; ++t) versA[t] = somme[t] / nombre[t], ecartB[t] = distances[t] / nombre[t];
    cout = D0[m - 1] / cellules;
    return true;
}

// Energy in dB of 4 ms windows every 1 ms, at 16 kHz.
constexpr int pasEnergie = 16;
std::vector<double> energie(const std::vector<float>& x) {
    std::vector<double> e;
    for (std::size_t i = 0; i + 64 <= x.size(); i += pasEnergie) {
        double s = 0;
        for (std::size_t k = 0; k < 64; ++k) s += static_cast<double>(x[i + k]) * x[i + k];
        e.push_back(10 * std::log10(s / 64 + 1e-3));
    }
    return e;
}

// The start of the closure before a voiceless stop's burst, near t (s): the
// burst is the steepest rise of energy within 40 ms of t, the closure the
// quiet run before it, taken back to where the energy falls half way (in dB)
// from the sound before to the closure's floor. t itself when no closure
// shows (less than 10 dB between the two), at most 150 ms before the burst
// and no earlier than plusTot.
double debutOcclusion(const std::vector<double>& e, double t, double plusTot) {
    const long n = static_cast<long>(e.size());
    const long c = std::lround(t * 1000);
    if (c < 10 || c >= n) return t;
    long salve = c, montee = -1000;
    for (long k = std::max(5L, c - 40); k <= std::min(n - 1, c + 40); ++k) {
        const double r = e[k] - e[k - 5];
        if (r > montee) montee = static_cast<long>(r), salve = k;
    }
    const long debutRecherche = std::max(0L, salve - 150);
    if (salve - debutRecherche < 10) return t;
    const auto pire = std::min_element(e.begin() + debutRecherche, e.begin() + salve - 2);
    const double fond = *pire;
    const double avant = *std::max_element(e.begin() + std::max(0L, salve - 200), e.begin() + salve - 2);
    if (avant - fond < 10) return t;
    const double seuil = (avant + fond) / 2;
    long k = pire - e.begin();
    while (k > debutRecherche && e[k - 1] < seuil) --k;
    return std::max(k / 1000.0, plusTot);
}

// The warping gives a phrase's last decay, even its last syllable, to the
// pause after it (the reading's pause and the recording's seldom have one
// length). Each pause between two phones is moved onto the longest quiet run
// (within quietude of the recording's floor, its 5th percentile) that
// overlaps it, within rechercheePause of it on either side, the phones on either
// side taking the rest, each keeping at least phoneMin; a pause with no
// quiet run of pauseMin near it is left where it is.
constexpr double quietude = 12;        // dB over the floor
constexpr double rechercheePause = 0.05;  // s on either side of the pause
constexpr double pauseMin = 0.02;      // s of quiet
constexpr double phoneMin = 0.02;      // s

void recouperPauses(const std::vector<double>& e, const std::vector<Phone>& phones, std::vector<double>& bornes) {
    if (e.size() < 100) return;
    std::vector<double> tri(e);
    std::nth_element(tri.begin(), tri.begin() + static_cast<long>(tri.size() / 20), tri.end());
    const double seuil = tri[tri.size() / 20] + quietude;
    const long n = static_cast<long>(e.size());
    const auto ms = [&](double t) { return std::clamp(std::lround(t * 1000), 0L, n); };
    for (std::size_t k = 1; k + 1 < phones.size(); ++k) {
        if (phones[k].nom.empty() || phones[k].nom[0] != '_') continue;
        const double a = std::max(bornes[k - 1] + phoneMin, bornes[k] - rechercheePause);
        const double b = std::min(bornes[k + 2] - phoneMin, bornes[k + 1] + rechercheePause);
        if (b - a < pauseMin) continue;
        // The longest quiet run in [a, b) that overlaps the pause.
        long meilleurDebut = -1, meilleureFin = -1;
        for (long i = ms(a); i < ms(b);) {
            if (e[i] >= seuil) {
                ++i;
                continue;
            }
            long j = i;
            while (j < ms(b) && e[j] < seuil) ++j;
            const bool touche = j > ms(bornes[k]) && i < ms(bornes[k + 1]);
            if (touche && j - i > meilleureFin - meilleurDebut) meilleurDebut = i, meilleureFin = j;
            i = j;
        }
        if (meilleurDebut < 0 || (meilleureFin - meilleurDebut) / 1000.0 < pauseMin) continue;
        // The energy windows are 4 ms long, centred 2 ms after their start.
        bornes[k] = std::max(bornes[k - 1] + phoneMin, (meilleurDebut + 2) / 1000.0);
        bornes[k + 1] = std::max(bornes[k], std::min(bornes[k + 2] - phoneMin, (meilleureFin + 2) / 1000.0));
    }
}

}  // namespace

bool occlusiveSourde(const std::string& p) { return p == "p" || p == "t" || p == "k"; }

namespace {

enum class Issue { lue, sansVoix, echec, muette };

// One reading by a child process: the samples, then each phoneme, through a
// pipe. A child not done within delai seconds is killed: whatever holds it,
// the caller's thread must not wait on it for ever.
Issue lireDansUnEnfant(const std::string& texte, const std::string& voix, int vitesse, double delai,
                       std::string& octets) {
    octets.clear();
    int tube[2];
    // Close-on-exec: a program another thread starts meanwhile must not keep
    // the pipe open, or its end would not be seen until that program ends.
    if (pipe2(tube, O_CLOEXEC) != 0) return Issue::echec;
    const pid_t enfant = fork();
    if (enfant < 0) {
        close(tube[0]);
        close(tube[1]);
        return Issue::echec;
    }
    if (enfant == 0) {
        close(tube[0]);
        Lecture l;
        enCours = &l;
        motSuivant = false;
        int statut = 3;
        if (espeak_SetVoiceByName(voix.c_str()) == EE_OK) {
            espeak_SetParameter(espeakRATE, vitesse > 0 ? vitesse : vitesseEspeak, 0);
            // Synchronous output: the reading is whole when espeak_Synth
            // returns. No espeak_Synchronize, which takes that thread's lock.
            const bool lu = espeak_Synth(texte.c_str(), texte.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                                         nullptr, nullptr) == EE_OK;
            statut = lu ? 0 : 4;
        }
        std::string sortie;
        const auto ajouter = [&](const void* p, std::size_t n) { sortie.append(static_cast<const char*>(p), n); };
        const std::uint64_t n = l.son.size(), m = l.phones.size();
        ajouter(&n, sizeof n);
        ajouter(l.son.data(), n * sizeof(float));
        ajouter(&m, sizeof m);
        for (const auto& ph : l.phones) {
            const std::uint64_t t = ph.nom.size();
            ajouter(&t, sizeof t);
            ajouter(ph.nom.data(), t);
            ajouter(&ph.debut, sizeof ph.debut);
            const char mot = static_cast<char>(ph.debutMot | ph.accent << 1);
            ajouter(&mot, 1);
        }
        for (std::size_t fait = 0; fait < sortie.size();) {
            const ssize_t k = write(tube[1], sortie.data() + fait, sortie.size() - fait);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) _exit(5);
            fait += static_cast<std::size_t>(k);
        }
        _exit(statut);
    }
    close(tube[1]);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::duration<double>(delai);
    bool muette = false;
    char bloc[65536];
    for (;;) {
        const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        if (reste.count() <= 0) {
            muette = true;
            break;
        }
        pollfd attente{tube[0], POLLIN, 0};
        const int pret = poll(&attente, 1, static_cast<int>(std::min<long long>(reste.count(), 1000)));
        if (pret < 0 && errno != EINTR) break;
        if (pret <= 0) continue;
        const ssize_t k = read(tube[0], bloc, sizeof bloc);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        octets.append(bloc, static_cast<std::size_t>(k));
    }
    close(tube[0]);
    if (muette) kill(enfant, SIGKILL);
    int statut = 0;
    while (waitpid(enfant, &statut, 0) < 0 && errno == EINTR) {
    }
    if (muette) return Issue::muette;
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 3) return Issue::sansVoix;
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0 ? Issue::lue : Issue::echec;
}

}  // namespace

bool lireTexte(const std::string& texte, const std::string& voix, int vitesse, Lecture& lecture,
               std::string& erreur, double delai) {
    if (!demarrer()) {
        erreur = "libespeak-ng ne démarre pas";
        return false;
    }
    // libespeak-ng carries state from one utterance to the next (the same
    // text read twice differs from the first samples on): each reading is
    // made by a child process, from the state this process never changes.
    // A sentence takes it some 50 ms; a child past its time, or killed, is
    // tried once more.
    if (delai < 0) delai = 10 + 0.02 * static_cast<double>(texte.size());
    std::string octets;
    Issue issue = lireDansUnEnfant(texte, voix, vitesse, delai, octets);
    if (issue == Issue::muette || issue == Issue::echec) issue = lireDansUnEnfant(texte, voix, vitesse, delai, octets);
    if (issue != Issue::lue) {
        erreur = issue == Issue::sansVoix ? "libespeak-ng n'a pas de voix " + voix
                 : issue == Issue::muette ? "libespeak-ng ne répond pas"
                                          : "libespeak-ng ne lit pas le texte";
        return false;
    }
    lecture = Lecture{};
    lecture.frequence = 22050;
    std::size_t pos = 0;
    bool entier = true;
    const auto prendre = [&](void* p, std::size_t n) {
        if (pos + n > octets.size()) {
            entier = false;
            return;
        }
        std::memcpy(p, octets.data() + pos, n);
        pos += n;
    };
    std::uint64_t n = 0, m = 0;
    prendre(&n, sizeof n);
    if (entier && n <= octets.size() / sizeof(float)) {
        lecture.son.resize(n);
        prendre(lecture.son.data(), n * sizeof(float));
    } else {
        entier = false;
    }
    prendre(&m, sizeof m);
    for (std::uint64_t i = 0; entier && i < m; ++i) {
        std::uint64_t t = 0;
        prendre(&t, sizeof t);
        if (!entier || t > 64) break;
        Phone ph;
        ph.nom.resize(t);
        prendre(ph.nom.data(), t);
        prendre(&ph.debut, sizeof ph.debut);
        char mot = 0;
        prendre(&mot, 1);
        ph.debutMot = (mot & 1) != 0;
        ph.accent = (mot & 2) != 0;
        lecture.phones.push_back(ph);
    }
    if (!entier || lecture.phones.size() != m) {
        erreur = "libespeak-ng ne lit pas le texte";
        return false;
    }
    // Event positions are samples; each phone ends where the next begins.
    const double f = lecture.frequence;
    auto& ph = lecture.phones;
    for (std::size_t i = 0; i < ph.size(); ++i) {
        ph[i].debut = std::min(ph[i].debut, static_cast<double>(lecture.son.size())) / f;
        if (i > 0) ph[i - 1].fin = ph[i].debut;
    }
    if (!ph.empty()) ph.back().fin = std::max(ph.back().debut, lecture.son.size() / f);
    return true;
}

Etendue etendueParole(const std::vector<float>& son, int frequence) {
    const std::size_t trame = static_cast<std::size_t>(frequence / 100);
    std::vector<double> e;
    for (std::size_t i = 0; trame > 0 && i + trame <= son.size(); i += trame) {
        double s = 0;
        for (std::size_t k = 0; k < trame; ++k) s += static_cast<double>(son[i + k]) * son[i + k];
        e.push_back(s / trame);
    }
    if (e.empty()) return {};
    const double max = *std::max_element(e.begin(), e.end());
    // A sound whose loudest 10 ms stays under -80 dBFS is silence.
    if (max < 32768.0 * 32768.0 * 1e-8) return {};
    const double seuil = max * std::pow(10.0, -3.5);
    std::size_t premiere = e.size(), derniere = 0;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (e[i] >= seuil) {
            premiere = std::min(premiere, i);
            derniere = i;
        }
    return {static_cast<double>(premiere * trame) / frequence, static_cast<double>((derniere + 1) * trame) / frequence};
}

namespace {

// The speech of a recording and of libespeak-ng's reading; false, saying which holds none.
bool etenduesParole(const std::vector<float>& enregistrement, int frequence, const std::vector<float>& lu,
                    int frequenceLu, Etendue& ex, Etendue& ey, std::string& erreur) {
    ex = etendueParole(enregistrement, frequence);
    ey = etendueParole(lu, frequenceLu);
    if (ex.fin <= ex.debut) {
        erreur = "aucune parole";
        return false;
    }
    if (ey.fin <= ey.debut) {
        erreur = "libespeak-ng ne dit rien de ce texte";
        return false;
    }
    return true;
}

}  // namespace

bool aligner(const std::vector<float>& enregistrement, int frequence, const Lecture& lecture,
             Alignement& alignement, std::string& erreur) {
    std::vector<float> x, y;
    if (!reechantillonner(enregistrement, frequence, frequenceAnalyse, x, erreur) ||
        !reechantillonner(lecture.son, lecture.frequence, frequenceAnalyse, y, erreur))
        return false;
    Etendue ex, ey;
    if (!etenduesParole(x, frequenceAnalyse, y, frequenceAnalyse, ex, ey, erreur)) return false;
    const auto couper = [](const std::vector<float>& s, const Etendue& e, double& depart) {
        const double d = std::max(0.0, e.debut - marge);
        const double f = std::min(static_cast<double>(s.size()) / frequenceAnalyse, e.fin + marge);
        depart = d;
        return std::vector<float>(s.begin() + std::lround(d * frequenceAnalyse),
                                  s.begin() + std::lround(f * frequenceAnalyse));
    };
    double departX, departY;
    const auto a = caracteristiques(couper(x, ex, departX));
    const auto b = caracteristiques(couper(y, ey, departY));
    std::vector<double> versA, ecartB;
    double cout = 0;
    if (!deformer(a, b, versA, ecartB, cout)) {
        erreur = "l'enregistrement et le texte ne s'alignent pas (durées trop différentes)";
        return false;
    }
    alignement = Alignement{};
    alignement.cout = cout;
    alignement.rapport = (ex.fin - ex.debut) / (ey.fin - ey.debut);

    // A time of the reading to the recording: frame centres mapped through the
    // path, linearly between them, and shifted alike outside the speech.
    const double centre = longueurTrame / 2.0 / frequenceAnalyse, pas = static_cast<double>(avanceTrame) / frequenceAnalyse;
    const long m = static_cast<long>(versA.size());
    auto placer = [&](double t) {
        const double jf = (t - departY - centre) / pas;
        if (jf <= 0) return departX + centre + versA[0] * pas + jf * pas;
        if (jf >= m - 1) return departX + centre + versA[m - 1] * pas + (jf - (m - 1)) * pas;
        const long j = static_cast<long>(jf);
        const double r = jf - j;
        return departX + centre + ((1 - r) * versA[j] + r * versA[j + 1]) * pas;
    };
    const double duree = static_cast<double>(x.size()) / frequenceAnalyse;
    std::vector<double> bornes;
    for (const auto& p : lecture.phones) bornes.push_back(placer(p.debut));
    if (!lecture.phones.empty()) bornes.push_back(placer(lecture.phones.back().fin));
    for (auto& t : bornes) t = std::clamp(t, 0.0, duree);
    for (std::size_t k = 1; k < bornes.size(); ++k) bornes[k] = std::max(bornes[k], bornes[k - 1]);

    // The closure of a voiceless stop into the stop.
    const std::vector<double> e = energie(x);
    for (std::size_t k = 1; k + 1 < bornes.size(); ++k)
        if (occlusiveSourde(lecture.phones[k].nom))
            bornes[k] = std::min(bornes[k], debutOcclusion(e, bornes[k], bornes[k - 1] + 0.01));

    // Each pause inside the text onto the quiet the recording holds near it.
    recouperPauses(e, lecture.phones, bornes);

    for (std::size_t k = 0; k < lecture.phones.size(); ++k) {
        Phone p = lecture.phones[k];
        // How well its frames matched: the mean distance over the reading's frames it spans.
        const long j0 = std::clamp(std::lround((p.debut - departY - centre) / pas), 0L, m - 1);
        const long j1 = std::clamp(std::lround((p.fin - departY - centre) / pas), j0 + 1, m);
        double d = 0;
        for (long j = j0; j < j1; ++j) d += ecartB[j];
        p.cout = d / (j1 - j0);
        p.debut = bornes[k];
        p.fin = bornes[k + 1];
        alignement.phones.push_back(p);
    }
    return true;
}

bool alignerTexte(const std::vector<float>& enregistrement, int frequence, const std::string& texte,
                  const std::string& voix, Alignement& alignement, std::string& erreur) {
    Lecture lecture;
    if (!lireTexte(texte, voix, 0, lecture, erreur)) return false;
    Etendue ex, ey;
    if (!etenduesParole(enregistrement, frequence, lecture.son, lecture.frequence, ex, ey, erreur)) return false;
    const double rapport = (ex.fin - ex.debut) / (ey.fin - ey.debut);
    const int vitesse = std::clamp(static_cast<int>(std::lround(vitesseEspeak / rapport)), 80, 450);
    if (std::fabs(vitesse - vitesseEspeak) > 10 && !lireTexte(texte, voix, vitesse, lecture, erreur)) return false;
    if (!aligner(enregistrement, frequence, lecture, alignement, erreur)) return false;
    alignement.rapport = rapport;
    return true;
}

}  // namespace voxcat
