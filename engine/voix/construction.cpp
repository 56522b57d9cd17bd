// SPDX-License-Identifier: GPL-3.0-or-later
// A voice from recordings of read text: alignment, unit choice, one pitch for all, levels matched at the joins, encoding.
#include "construction.h"

#include <pthread.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "aligneur.h"
#include "base.h"
#include "choix.h"
#include "controle.h"
#include "couverture.h"
#include "encodeur.h"
#include "faute.h"
#include "marques.h"
#include "paire.h"
#include "patron.h"
#include "psola.h"
#include "reechantillonnage.h"
#include "selection.h"
#include "spectre.h"

namespace voxcat {

namespace {

namespace fs = std::filesystem;

constexpr double crete = 30000;       // the loudest unit's peak, inside what level codes reach
constexpr double fondu = 0.0005;      // s of fade at a unit's two ends: no click where units meet
constexpr double fenetreZero = 0.001; // a cut moves to a zero crossing at most this far
constexpr double correctionMax = 10;  // dB: the most a piece's edge level is moved
constexpr int frequenceBaseMax = 22050; // the database's rate at most: its size, not its band, is the limit
constexpr double margeBase = 0.15;    // s kept around a recording's speech in the database
constexpr double bordNiveau = 0.02;   // s over which a phone's edge level is measured
// Low bits dropped from the database's samples: 14 bits leave the rounding
// 25 dB under the recordings' own noise floor, and FLAC codes the bits no
// sample uses in none, a sixth of the recordings' size.
constexpr int bitsPerdus = 2;

const char* const exemple =
    "Bonjour. Je suis une voix française, faite d'enregistrements de parole.\n"
    "Il fait beau aujourd'hui, le chat dort sur le canapé.\n";

// One line of the sound table: a unit and its phonemes, or a pause.
struct EntreeTable {
    std::string nom;
    std::vector<std::string> phonemes;
    int pause = -1;  // ms, or -1 for a sound
};

bool lireTable(const std::string& chemin, std::vector<EntreeTable>& table, std::string& erreur) {
    std::ifstream f(chemin);
    if (!f) {
        erreur = messageFichier(chemin);
        return false;
    }
    std::string ligne;
    for (int n = 1; std::getline(f, ligne); ++n) {
        if (ligne.empty() || ligne[0] == '#') continue;
        std::istringstream mots(ligne);
        EntreeTable e;
        mots >> e.nom;
        for (std::string p; mots >> p;) e.phonemes.push_back(p);
        if (e.phonemes.empty()) {
            erreur = chemin + ":" + std::to_string(n) + ": " + e.nom + " sans son";
            return false;
        }
        if (e.phonemes[0][0] == '_') {
            e.pause = std::atoi(e.phonemes[0].c_str() + 1);
            e.phonemes.clear();
        }
        table.push_back(std::move(e));
    }
    if (table.empty()) {
        erreur = chemin + ": aucune unité";
        return false;
    }
    return true;
}

// f(i) for every i below n, on fils threads; i taken in order.
template <typename F>
void enParallele(std::size_t n, int fils, F f) {
    std::atomic<std::size_t> prochain{0};
    auto travailler = [&] {
        for (std::size_t i; (i = prochain++) < n;) f(i);
    };
    std::vector<std::thread> t;
    for (int k = 1; k < fils; ++k) t.emplace_back(travailler);
    travailler();
    for (auto& x : t) x.join();
}

// A pause: the rest level held, in pair codes of at most 254 samples.
std::vector<unsigned char> repos(int ms) {
    long reste = std::max(1L, static_cast<long>(ms) * frequenceUnites / 1000);
    std::vector<unsigned char> u;
    while (reste > 0) {
        const long d = std::min(reste, 254L);
        u.push_back(encoder(niveauRepos));
        u.push_back(encoder(static_cast<int>(d)));
        reste -= d;
    }
    return u;
}

// Nearest sign change within the window around sample i.
long versZero(const std::vector<float>& x, long i, long fenetre) {
    const long n = static_cast<long>(x.size());
    for (long d = 0; d <= fenetre; ++d)
        for (long k : {i - d, i + d})
            if (k > 0 && k < n && (x[k - 1] <= 0) != (x[k] <= 0)) return k;
    return std::clamp(i, 0L, n);
}

double decibels(const std::vector<float>& x, long a, long b) {
    double s = 0;
    for (long i = a; i < b; ++i) s += static_cast<double>(x[i]) * x[i];
    return 10 * std::log10(s / std::max(1L, b - a) + 1e-3);
}

// One recording through the build.
struct Travail {
    LigneTranscription ligne;
    std::string chemin;
    std::vector<float> son;  // as recorded, then brought to one pitch
    int frequence = 0;
    Lecture lecture;
    Alignement alignement;
    Prise prise;
    std::vector<double> f0Voises;
    std::vector<double> cepstres;  // mel cepstra every 10 ms at frequenceAnalyse, for the database
    std::string raison;      // why it is left out; empty while it is in
};

// The recording's phonemes named as the table names them, with what the choice weighs.
void decrirePrise(Travail& t) {
    const SuiviF0 suivi = suivreF0(t.son.data(), t.son.size(), t.frequence);
    for (float f : suivi.f0)
        if (f > 0) t.f0Voises.push_back(f);
    const auto f0Entre = [&](double a, double b) {
        double s = 0;
        int n = 0;
        for (std::size_t i = 0; i < suivi.f0.size(); ++i) {
            const double c = i * suivi.pas;
            if (c >= a && c < b && suivi.f0[i] > 0) s += suivi.f0[i], ++n;
        }
        return n ? s / n : 0.0;
    };
    const auto partVoisee = [&](double a, double b) {
        int v = 0, n = 0;
        for (std::size_t i = 0; i < suivi.f0.size(); ++i) {
            const double c = i * suivi.pas;
            if (c >= a && c < b) ++n, v += suivi.f0[i] > 0;
        }
        return n ? static_cast<double>(v) / n : 0.0;
    };
    // Mel cepstra every 10 ms, at the rate of the alignment.
    std::vector<float> a16k;
    std::string erreur;
    std::vector<double> cepstres;
    const AnalyseMel analyse;
    if (reechantillonner(t.son, t.frequence, frequenceAnalyse, a16k, erreur))
        cepstres = cepstresMel(std::vector<double>(a16k.begin(), a16k.end()), analyse);
    const std::size_t trames = cepstres.size() / analyse.nombre;
    const auto spectreEntre = [&](double a, double b) {
        std::vector<float> m;
        if (trames == 0) return m;
        const double centre = analyse.longueur / 2.0, pas = analyse.avance;
        const auto premiere = static_cast<long>(std::ceil((a * frequenceAnalyse - centre) / pas));
        const auto derniere = static_cast<long>(std::ceil((b * frequenceAnalyse - centre) / pas)) - 1;
        long i0 = std::clamp(premiere, 0L, static_cast<long>(trames) - 1);
        long i1 = std::clamp(derniere, i0, static_cast<long>(trames) - 1);
        m.assign(static_cast<std::size_t>(analyse.nombre), 0.0f);
        for (long i = i0; i <= i1; ++i)
            for (int k = 0; k < analyse.nombre; ++k)
                m[k] += static_cast<float>(cepstres[static_cast<std::size_t>(i) * analyse.nombre + k] / (i1 - i0 + 1));
        return m;
    };
    t.prise = Prise{};
    t.prise.cout = t.alignement.cout;
    for (const auto& ph : t.alignement.phones) {
        const std::vector<std::string> noms = phonemesFrancais(ph.nom);
        if (noms.empty() || noms[0] == nomPause) {
            PhonemePris p;
            p.nom = nomPause;
            p.debut = ph.debut;
            p.fin = ph.fin;
            t.prise.phonemes.push_back(p);
            continue;
        }
        // Two sounds for one name share its span.
        for (std::size_t k = 0; k < noms.size(); ++k) {
            PhonemePris p;
            p.nom = noms[k];
            p.debut = ph.debut + (ph.fin - ph.debut) * k / noms.size();
            p.fin = ph.debut + (ph.fin - ph.debut) * (k + 1) / noms.size();
            p.debutMot = ph.debutMot && k == 0;
            p.accent = ph.accent;
            const long a = std::lround(p.debut * t.frequence), b = std::lround(p.fin * t.frequence);
            p.niveau = decibels(t.son, a, std::max(a + 1, std::min<long>(b, static_cast<long>(t.son.size()))));
            p.f0Debut = f0Entre(p.debut, std::min(p.fin, p.debut + 0.03));
            p.f0Fin = f0Entre(std::max(p.debut, p.fin - 0.03), p.fin);
            p.voise = partVoisee(p.debut, p.fin);
            p.cout = ph.cout;
            p.spectre = spectreEntre(p.debut, p.fin);
            t.prise.phonemes.push_back(p);
        }
    }
    t.cepstres = std::move(cepstres);
}

// The recordings whose alignment cost or length against libespeak-ng's
// reading lie far from all the others': they do not say their text.
void ecarterDesaccords(std::vector<Travail>& travaux) {
    std::vector<double> couts, rapports;
    for (const auto& t : travaux)
        if (t.raison.empty()) couts.push_back(t.alignement.cout), rapports.push_back(t.alignement.rapport);
    for (auto& t : travaux)
        if (t.raison.empty()) t.raison = desaccord(t.alignement.cout, t.alignement.rapport, couts, rapports);
}

// A recording as the database holds it: at one rate, trimmed to its speech
// with a margin, at its own pitch, each phone with what selection weighs.
struct EnregistrementPret {
    std::vector<float> son;
    std::vector<PhoneBase> phones;
    std::vector<std::string> noms;
    std::vector<std::uint32_t> marques;
};

bool preparerEnregistrement(const Travail& t, int frequence, EnregistrementPret& e, std::string& erreur) {
    std::vector<float> x;
    if (!reechantillonner(t.son, t.frequence, frequence, x, erreur)) return false;
    const auto& ph = t.prise.phonemes;
    double premier = -1, dernier = 0;
    for (const auto& p : ph)
        if (p.nom != nomPause) {
            if (premier < 0) premier = p.debut;
            dernier = p.fin;
        }
    const long n = static_cast<long>(x.size());
    const long a = std::clamp(std::lround((premier - margeBase) * frequence), 0L, n);
    const long b = std::clamp(std::lround((dernier + margeBase) * frequence), a, n);
    e.son.assign(x.begin() + a, x.begin() + b);
    const long m = b - a;
    const AnalyseMel analyse;
    const long trames = static_cast<long>(t.cepstres.size()) / analyse.nombre;
    // The 10 ms frame whose centre comes first at or after t seconds (apres), or last before it.
    const auto trame = [&](double s, bool apres) {
        const long k = static_cast<long>(std::ceil((s * frequenceAnalyse - analyse.longueur / 2.0) / analyse.avance));
        return std::clamp(apres ? k : k - 1, 0L, std::max(0L, trames - 1));
    };
    for (const auto& p : ph) {
        const long d = std::clamp(std::lround(p.debut * frequence) - a, 0L, m);
        const long f = std::clamp(std::lround(p.fin * frequence) - a, d, m);
        if (p.nom == nomPause && f == d) continue;
        PhoneBase q;
        q.debut = static_cast<std::uint32_t>(d);
        q.fin = static_cast<std::uint32_t>(f);
        q.drapeaux = static_cast<std::uint8_t>((p.debutMot ? PhoneBase::debutMot : 0) | (p.accent ? PhoneBase::accent : 0));
        if (p.nom != nomPause) {
            q.f0[0] = static_cast<float>(p.f0Debut);
            q.f0[1] = static_cast<float>(p.f0Fin);
            const long bord = std::max(1L, std::min(std::lround(bordNiveau * frequence), f - d));
            q.niveau[0] = static_cast<float>(decibels(e.son, d, std::max(d + 1, std::min(d + bord, m))));
            q.niveau[1] = static_cast<float>(decibels(e.son, std::max(0L, f - bord), std::max(f, 1L)));
            if (trames > 0)
                for (int c = 0; c < 2; ++c) {
                    const long k = trame(c == 0 ? p.debut : p.fin, c == 0);
                    for (int i = 0; i < dimensionCepstre && i < analyse.nombre; ++i)
                        q.cepstre[c][i] = static_cast<float>(t.cepstres[static_cast<std::size_t>(k * analyse.nombre + i)]);
                }
        }
        e.phones.push_back(q);
        e.noms.push_back(p.nom);
    }
    for (std::size_t k : marquerPeriodes(e.son.data(), e.son.size(), frequence))
        e.marques.push_back(static_cast<std::uint32_t>(k));
    return true;
}

// The database of the recordings made ready: their samples at the units'
// loudness (gain on the 16-bit scale), FLAC streams one after another.
bool assemblerBase(std::vector<EnregistrementPret>& prets, int frequence, double gain, int fils, BaseVoix& base,
                   std::string& sons, std::string& erreur) {
    base = BaseVoix{};
    base.frequence = frequence;
    float crete = 1;
    for (const auto& e : prets)
        for (float v : e.son) crete = std::max(crete, std::fabs(v));
    // Stored as loud as 16 bits allow without clipping; the index's gain brings them back to the units'.
    const double echelle = std::min(gain, 32000.0 / crete);
    base.gain = static_cast<float>(gain / echelle);
    std::vector<std::string> flacs(prets.size());
    std::vector<std::string> fautes(prets.size());
    enParallele(prets.size(), fils, [&](std::size_t i) {
        std::vector<std::int16_t> x(prets[i].son.size());
        constexpr double pas = 1 << bitsPerdus;
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = static_cast<std::int16_t>(std::clamp(std::round(prets[i].son[k] * echelle / pas) * pas, -32768.0, 32764.0));
        coderFlac(x, frequence, flacs[i], fautes[i]);
    });
    for (std::size_t i = 0; i < prets.size(); ++i) {
        if (flacs[i].empty()) {
            erreur = fautes[i];
            return false;
        }
        EnregistrementPret& e = prets[i];
        EnregistrementBase r;
        r.octet = sons.size();
        r.octets = static_cast<std::uint32_t>(flacs[i].size());
        r.echantillons = static_cast<std::uint32_t>(e.son.size());
        r.premierPhone = static_cast<std::uint32_t>(base.phones.size());
        r.phones = static_cast<std::uint32_t>(e.phones.size());
        r.premiereMarque = static_cast<std::uint32_t>(base.marques.size());
        r.marques = static_cast<std::uint32_t>(e.marques.size());
        if (r.phones == 0 || r.echantillons == 0) continue;
        for (std::size_t k = 0; k < e.phones.size(); ++k) {
            int n = base.numero(e.noms[k]);
            if (n < 0) {
                n = static_cast<int>(base.noms.size());
                base.noms.push_back(e.noms[k]);
            }
            e.phones[k].nom = static_cast<std::uint16_t>(n);
            base.phones.push_back(e.phones[k]);
        }
        base.marques.insert(base.marques.end(), e.marques.begin(), e.marques.end());
        sons += flacs[i];
        base.enregistrements.push_back(r);
        e = EnregistrementPret{};
    }
    return true;
}

// Whole or not at all, as every file is written; errno says why it failed.
bool ecrireTexte(const std::string& nom, const std::string& texte) {
    return remplacerFichier(nom, [&](std::FILE* f) { return std::fwrite(texte.data(), 1, texte.size(), f) == texte.size(); });
}

// The voice being written beside its place, for the thread that takes the
// signals; held while the new voice takes the old one's place.
std::mutex verrouNeuf;
std::string neufEnCours;

// The signals whose default is to end the process: all are taken.
constexpr int signauxDeFin[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// Whether the signals are taken by a thread of their own, and whether one has come to it.
bool signauxPris = false;
std::atomic<bool> signalRecu{false};

// Whether a signal that ends the program has come: taken by its thread, or
// still waiting for it (a signal blocked everywhere is the process's, pending).
bool finDemandee() {
    if (!signauxPris) return false;
    if (signalRecu) return true;
    sigset_t attente;
    sigemptyset(&attente);
    sigpending(&attente);
    for (int s : signauxDeFin)
        if (sigismember(&attente, s) == 1) return true;
    return false;
}

// Out of the way first, so that no file written meanwhile keeps it from going.
void retirerDossier(const fs::path& dossier) {
    std::error_code e;
    const fs::path retire = dossier.string() + ".retire";
    fs::rename(dossier, retire, e);
    fs::remove_all(e ? dossier : retire, e);
}

// The directories builds of this voice left beside it when their process
// ended without a word (SIGKILL, a crash): a new voice half written is
// removed; an old voice set aside is put back if the voice is not there.
void balayerRestes(const fs::path& cible) {
    const fs::path parent = cible.has_parent_path() ? cible.parent_path() : fs::path(".");
    const std::string base = cible.filename().string();
    std::error_code e;
    std::vector<fs::path> restes;
    for (fs::directory_iterator it(parent, e), fin; !e && it != fin; it.increment(e)) {
        const std::string nom = it->path().filename().string();
        for (const char* genre : {".neuf-", ".vieux-"}) {
            const std::string tete = base + genre;
            if (nom.compare(0, tete.size(), tete) != 0) continue;
            const std::string pid = nom.substr(tete.size(), nom.find_first_not_of("0123456789", tete.size()) - tete.size());
            if (pid.empty() || pid.size() > 9) continue;
            if (kill(static_cast<pid_t>(std::stol(pid)), 0) == 0 || errno != ESRCH) continue;
            restes.push_back(it->path());
        }
    }
    for (const fs::path& r : restes) {
        std::error_code ignore;
        const bool vieux = r.filename().string().compare(base.size(), 7, ".vieux-") == 0;
        if (vieux && !fs::exists(cible, ignore) && r.extension() != ".retire") fs::rename(r, cible, ignore);
        else retirerDossier(r);
    }
}

// Whether a build looks sound enough to replace the voice at cible; false
// with the figures otherwise.
bool remplacementPermis(const std::vector<Travail>& travaux, const std::vector<std::size_t>& gardes,
                        const std::string& cible, std::string& erreur) {
    std::vector<double> couts;
    for (std::size_t i : gardes) couts.push_back(travaux[i].alignement.cout);
    std::string chiffres;
    if (constructionSaine(gardes.size(), travaux.size(), couts, chiffres)) return true;
    erreur = "la nouvelle voix ne ressemble pas à une voix saine, " + cible + " reste tel qu'il était : " + chiffres +
             " ; les textes disent-ils les enregistrements ? --remplacer la met quand même à sa place";
    return false;
}

}  // namespace

void retirerVoixNeuveAuxSignaux() {
    sigset_t fin;
    sigemptyset(&fin);
    for (int s : signauxDeFin) sigaddset(&fin, s);
    pthread_sigmask(SIG_BLOCK, &fin, nullptr);
    // An ignored signal never reaches sigwait, and a shell starts its
    // background jobs with SIGINT ignored: each gets a handler, never run.
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    for (int s : signauxDeFin) sigaction(s, &action, nullptr);
    signauxPris = true;
    std::thread([fin] {
        int signal = 0;
        while (sigwait(&fin, &signal) != 0) {
        }
        signalRecu = true;
        // Held to the end: the new voice cannot take its place meanwhile.
        verrouNeuf.lock();
        if (!neufEnCours.empty()) retirerDossier(neufEnCours);
        std::signal(signal, SIG_DFL);
        sigset_t seul;
        sigemptyset(&seul);
        sigaddset(&seul, signal);
        pthread_sigmask(SIG_UNBLOCK, &seul, nullptr);
        raise(signal);
        _exit(128 + signal);
    }).detach();
}

bool lireTranscription(const std::string& chemin, std::vector<LigneTranscription>& lignes, std::string& erreur) {
    std::ifstream f(chemin);
    if (!f) {
        erreur = messageFichier(chemin);
        return false;
    }
    std::set<std::string> vus;
    std::string ligne;
    for (int n = 1; std::getline(f, ligne); ++n) {
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        const auto debut = ligne.find_first_not_of(" \t");
        if (debut == std::string::npos || ligne[debut] == ';' || ligne[debut] == '#') continue;
        const auto deux = ligne.find(':');
        if (deux == std::string::npos) {
            erreur = chemin + ":" + std::to_string(n) + ": pas de « nom: texte »";
            return false;
        }
        LigneTranscription l;
        l.nom = ligne.substr(debut, deux - debut);
        while (!l.nom.empty() && (l.nom.back() == ' ' || l.nom.back() == '\t')) l.nom.pop_back();
        l.texte = ligne.substr(deux + 1);
        l.texte.erase(0, std::min(l.texte.size(), l.texte.find_first_not_of(" \t")));
        while (!l.texte.empty() && (l.texte.back() == ' ' || l.texte.back() == '\t')) l.texte.pop_back();
        l.ligne = n;
        if (l.nom.empty()) {
            erreur = chemin + ":" + std::to_string(n) + ": pas de nom";
            return false;
        }
        if (!vus.insert(l.nom).second) {
            erreur = chemin + ":" + std::to_string(n) + ": " + l.nom + " deux fois";
            return false;
        }
        // A note about the sound, not words.
        if (l.texte.empty() || ((l.texte.front() == '[' && l.texte.back() == ']') ||
                                (l.texte.front() == '(' && l.texte.back() == ')')))
            continue;
        lignes.push_back(std::move(l));
    }
    return true;
}

std::string trouverEnregistrement(const std::string& dossier, const std::string& nom) {
    for (const char* ext : {".wav", ".flac", ".ogg", ".aiff", ".au"}) {
        const std::string c = dossier + "/" + nom + ext;
        std::error_code e;
        if (fs::is_regular_file(c, e)) return c;
    }
    return {};
}

bool lireEnregistrementBrut(const std::string& chemin, std::vector<float>& son, int& frequence, std::string& erreur) {
    SF_INFO info{};
    SNDFILE* f = sf_open(chemin.c_str(), SFM_READ, &info);
    if (!f) {
        erreur = std::string("ne se décode pas (") + sf_strerror(nullptr) + ")";
        return false;
    }
    // From the header, before a byte of sound is decoded: hours of it would
    // take gigabytes.
    if (info.samplerate > 0 && static_cast<double>(info.frames) / info.samplerate > dureeMaxEnregistrement) {
        sf_close(f);
        erreur = "trop long (" + std::to_string(info.frames / info.samplerate) + " s, au plus " +
                 std::to_string(static_cast<int>(dureeMaxEnregistrement)) + ")";
        return false;
    }
    std::vector<float> tout(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t lus = sf_readf_float(f, tout.data(), info.frames);
    sf_close(f);
    if (lus != info.frames || info.channels < 1 || info.samplerate < 8000) {
        erreur = "ne se décode pas";
        return false;
    }
    son.assign(static_cast<std::size_t>(info.frames), 0.0f);
    for (std::size_t i = 0; i < son.size(); ++i) {
        double s = 0;
        for (int c = 0; c < info.channels; ++c) s += tout[i * info.channels + c];
        son[i] = static_cast<float>(s / info.channels * 32768);
    }
    frequence = info.samplerate;
    const MesureSignal m = mesurerSignal(son, frequence);
    if (m.silencieux) {
        erreur = "silencieux";
        return false;
    }
    if (m.sature) {
        erreur = "saturé (" + std::to_string(m.pleins) + " échantillons à pleine échelle)";
        return false;
    }
    return true;
}

bool construireVoix(const ReglagesVoix& r, const std::string& transcription, const std::string& dossierSons,
                    const std::string& dossierVoix, BilanVoix& bilan, std::string& erreur) {
    bilan = BilanVoix{};
    // "voix/" and "voix" alike: the new voice is written beside it, not in it.
    fs::path cible = fs::path(dossierVoix).lexically_normal();
    if (!cible.has_filename()) cible = cible.parent_path();
    balayerRestes(cible);
    std::vector<EntreeTable> table;
    if (!lireTable(r.table, table, erreur)) return false;
    std::vector<LigneTranscription> lignes;
    if (!lireTranscription(transcription, lignes, erreur)) return false;
    std::vector<Travail> travaux(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        travaux[i].ligne = lignes[i];
        travaux[i].chemin = trouverEnregistrement(dossierSons, lignes[i].nom);
        if (travaux[i].chemin.empty()) {
            erreur = transcription + ":" + std::to_string(lignes[i].ligne) + ": pas d'enregistrement " + lignes[i].nom +
                     " dans " + dossierSons;
            return false;
        }
    }
    const auto avancer = [&](const std::string& etape, double part) {
        if (r.avancement) r.avancement(etape, part);
    };

    // Reading each recording and libespeak-ng's reading of its text, one at a
    // time: each reading forks a child, which is only safe while no other
    // thread of this process runs (one holding a lock of the allocator would
    // leave the child waiting on it forever). Then aligning and describing
    // them, on every thread.
    std::mutex compte;
    std::size_t faits = 0;
    for (std::size_t i = 0; i < travaux.size(); ++i) {
        Travail& t = travaux[i];
        std::string raison;
        if (!lireEnregistrementBrut(t.chemin, t.son, t.frequence, raison)) {
            t.raison = raison;
        } else {
            bool lu = lireTexte(t.ligne.texte, r.voixEspeak, 0, t.lecture, raison);
            if (lu) {
                // Again at the recording's pace, so that the warping need not stretch far.
                const Etendue ex = etendueParole(t.son, t.frequence);
                const Etendue ey = etendueParole(t.lecture.son, t.lecture.frequence);
                if (ey.fin > ey.debut) {
                    t.alignement.rapport = (ex.fin - ex.debut) / (ey.fin - ey.debut);
                    const int vitesse = std::clamp(static_cast<int>(std::lround(175 / t.alignement.rapport)), 80, 450);
                    if (std::abs(vitesse - 175) > 10) lu = lireTexte(t.ligne.texte, r.voixEspeak, vitesse, t.lecture, raison);
                }
            }
            if (!lu) t.raison = raison;
        }
        avancer("alignement", 0.5 * static_cast<double>(i + 1) / travaux.size());
    }
    enParallele(travaux.size(), r.fils, [&](std::size_t i) {
        Travail& t = travaux[i];
        if (t.raison.empty()) {
            std::string raison;
            const double rapport = t.alignement.rapport;
            if (!aligner(t.son, t.frequence, t.lecture, t.alignement, raison)) {
                t.raison = raison;
            } else {
                t.alignement.rapport = rapport;
                decrirePrise(t);
            }
        }
        t.lecture = Lecture{};
        std::lock_guard<std::mutex> v(compte);
        avancer("alignement", 0.5 + 0.5 * static_cast<double>(++faits) / travaux.size());
    });
    ecarterDesaccords(travaux);
    std::vector<std::size_t> gardes;
    for (std::size_t i = 0; i < travaux.size(); ++i) {
        if (travaux[i].raison.empty()) {
            gardes.push_back(i);
        } else {
            ++bilan.ecartees;
            if (r.ecarte) r.ecarte(travaux[i].ligne.nom, travaux[i].raison);
            travaux[i].son.clear();
        }
    }
    bilan.prises = static_cast<int>(gardes.size());
    if (!r.remplacer && fs::exists(cible) && !remplacementPermis(travaux, gardes, cible.string(), erreur)) return false;

    std::vector<Prise> prises;
    std::vector<double> f0;
    for (std::size_t i : gardes) {
        prises.push_back(travaux[i].prise);
        f0.insert(f0.end(), travaux[i].f0Voises.begin(), travaux[i].f0Voises.end());
    }
    const Locuteur locuteur = decrireLocuteur(prises, f0);
    bilan.f0 = locuteur.f0;
    std::vector<std::vector<std::string>> sequences;
    for (const auto& e : table) sequences.push_back(e.phonemes);
    const std::vector<Choix> choix = choisirUnites(sequences, prises, locuteur);
    std::string manquantes;
    for (std::size_t u = 0; u < table.size(); ++u)
        if (table[u].pause < 0 && choix[u].morceaux.empty()) {
            manquantes += " " + table[u].nom;
            bilan.manquantes.push_back(table[u].nom);
        }
    if (!manquantes.empty()) {
        erreur = "aucun enregistrement ne fait les unités" + manquantes;
        return false;
    }

    if (!r.journal.empty()) {
        std::string journal = "# unit: recording [start, end) in seconds and its phonemes, for each piece; score\n";
        for (std::size_t u = 0; u < table.size(); ++u) {
            if (table[u].pause >= 0) continue;
            journal += table[u].nom + ":";
            for (std::size_t k = 0; k < choix[u].morceaux.size(); ++k) {
                const Morceau& m = choix[u].morceaux[k];
                const auto& ph = prises[m.prise].phonemes;
                char temps[64];
                std::snprintf(temps, sizeof temps, " [%.3f, %.3f)", ph[m.debut].debut, ph[m.fin - 1].fin);
                journal += (k ? " +" : "") + std::string(" ") + travaux[gardes[m.prise]].ligne.nom + temps;
                for (std::size_t i = m.debut; i < m.fin; ++i) journal += " " + ph[i].nom;
            }
            char score[32];
            std::snprintf(score, sizeof score, "; %.2f\n", choix[u].score);
            journal += score;
        }
        if (!ecrireTexte(r.journal, journal)) {
            erreur = messageFichier(r.journal, std::strerror(errno));
            return false;
        }
    }

    // The recordings at their own pitch for the database, before the units'
    // are flattened: at the lowest rate of them all, at most frequenceBaseMax.
    int frequenceBase = frequenceBaseMax;
    for (std::size_t i : gardes) frequenceBase = std::min(frequenceBase, travaux[i].frequence);
    std::vector<EnregistrementPret> prets(gardes.size());
    std::vector<std::string> fautesBase(gardes.size());
    faits = 0;
    enParallele(gardes.size(), r.fils, [&](std::size_t p) {
        Travail& t = travaux[gardes[p]];
        preparerEnregistrement(t, frequenceBase, prets[p], fautesBase[p]);
        t.cepstres.clear();
        std::lock_guard<std::mutex> v(compte);
        avancer("base", static_cast<double>(++faits) / gardes.size());
    });
    for (const auto& f : fautesBase)
        if (!f.empty()) {
            erreur = f;
            return false;
        }

    // Every recording a unit comes from, brought to the speaker's median pitch
    // period by period: units from different prompts then meet at one pitch.
    std::vector<bool> utile(prises.size(), false);
    for (std::size_t u = 0; u < table.size(); ++u)
        for (const auto& m : choix[u].morceaux) utile[m.prise] = true;
    faits = 0;
    const double f0Cible = locuteur.f0 > 0 ? locuteur.f0 : 200;
    enParallele(prises.size(), r.fils, [&](std::size_t p) {
        Travail& t = travaux[gardes[p]];
        if (utile[p]) {
            const std::vector<std::size_t> marques = marquerPeriodes(t.son.data(), t.son.size(), t.frequence);
            std::vector<float> plat = psola(t.son.data(), t.son.size(), t.frequence, marques,
                                            [&](double, double) { return f0Cible; });
            plat.resize(t.son.size(), 0.0f);
            t.son = std::move(plat);
        }
        std::lock_guard<std::mutex> v(compte);
        avancer("hauteur", static_cast<double>(++faits) / prises.size());
    });

    // Each unit's pieces cut at zero crossings, each edge's level brought to
    // its phoneme's median (a ramp in dB between the two edges), then the
    // unit at 44.1 kHz.
    std::vector<std::vector<float>> sons(table.size());
    for (std::size_t u = 0; u < table.size(); ++u) {
        if (table[u].pause >= 0) continue;
        std::vector<float> unite;
        int frequence = 0;
        for (const auto& m : choix[u].morceaux) {
            const Travail& t = travaux[gardes[m.prise]];
            const auto& ph = prises[m.prise].phonemes;
            frequence = t.frequence;
            const long fenetre = std::lround(fenetreZero * t.frequence);
            const long a = versZero(t.son, std::lround(ph[m.debut].debut * t.frequence), fenetre);
            const long b = std::max(a + 1, versZero(t.son, std::lround(ph[m.fin - 1].fin * t.frequence), fenetre));
            const auto correction = [&](const PhonemePris& p) {
                const auto i = locuteur.niveau.find(p.nom);
                return i == locuteur.niveau.end() ? 0.0 : std::clamp(i->second - p.niveau, -correctionMax, correctionMax);
            };
            const double g0 = correction(ph[m.debut]), g1 = correction(ph[m.fin - 1]);
            for (long i = a; i < b && i < static_cast<long>(t.son.size()); ++i) {
                const double x = b - a > 1 ? static_cast<double>(i - a) / (b - a - 1) : 0;
                unite.push_back(static_cast<float>(t.son[i] * std::pow(10.0, (g0 + (g1 - g0) * x) / 20)));
            }
        }
        const std::size_t n = std::min<std::size_t>(std::lround(fondu * frequence), unite.size() / 2);
        for (std::size_t i = 0; i < n; ++i) {
            const float g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / n));
            unite[i] *= g;
            unite[unite.size() - 1 - i] *= g;
        }
        if (!reechantillonner(unite, frequence, frequenceUnites, sons[u], erreur)) return false;
        bilan.entieres += choix[u].morceaux.size() == 1;
    }
    // One gain for the whole voice keeps the levels just matched.
    float max = 0;
    for (const auto& s : sons)
        for (float x : s) max = std::max(max, std::fabs(x));
    const double gainVoix = crete / std::max(max, 1.0f);
    for (auto& s : sons)
        for (float& x : s) x *= static_cast<float>(gainVoix);
    BaseVoix base;
    std::string sonsBase;
    if (!assemblerBase(prets, frequenceBase, gainVoix, r.fils, base, sonsBase, erreur)) return false;
    bilan.octetsBase = sonsBase.size();

    std::vector<Unite> unites(table.size());
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> marques(table.size());
    ReglagesEncodeur encodage;
    encodage.qualite = r.qualite;
    encodage.mcdVise = r.mcdVise;
    encodage.debitMax = r.debitMax;
    faits = 0;
    enParallele(table.size(), r.fils, [&](std::size_t u) {
        if (table[u].pause >= 0) {
            unites[u].octets = repos(table[u].pause);
        } else {
            unites[u] = encoderUnite(sons[u], encodage);
            // The marks of the unit as voxcat renders it, which the prosody stage works on.
            const std::vector<float> entendu(unites[u].entendu.begin(), unites[u].entendu.end());
            for (std::size_t m : marquerPeriodes(entendu.data(), entendu.size(), frequenceUnites))
                marques[u].second.push_back(static_cast<std::uint32_t>(m));
        }
        marques[u].first = table[u].nom;
        std::lock_guard<std::mutex> v(compte);
        avancer("encodage", static_cast<double>(++faits) / table.size());
    });

    // Written beside the voice, then put in its place.
    const fs::path neuf = cible.string() + ".neuf-" + std::to_string(getpid());
    std::error_code e;
    {
        std::lock_guard<std::mutex> garde(verrouNeuf);
        fs::remove_all(neuf, e);
        if (!fs::create_directories(neuf, e)) {
            erreur = "Ce dossier ne va pas " + neuf.string();
            return false;
        }
        neufEnCours = neuf.string();
    }
    auto echec = [&](const std::string& nom) {
        erreur = messageFichier(nom, std::strerror(errno));
        std::lock_guard<std::mutex> garde(verrouNeuf);
        std::error_code ignore;
        fs::remove_all(neuf, ignore);
        neufEnCours.clear();
        return false;
    };
    for (std::size_t u = 0; u < table.size(); ++u) {
        const std::string nom = (neuf / (table[u].nom + ".dp")).string();
        if (!ecrireEntier(nom, unites[u].octets)) return echec(nom);
        bilan.octets += unites[u].octets.size();
        bilan.secondes += static_cast<double>(sons[u].size()) / frequenceUnites;
        ++bilan.unites;
    }
    // The band of the recordings the units come from: above it, only coding hiss.
    int bande = frequenceUnites / 2;
    for (std::size_t u = 0; u < table.size(); ++u)
        for (const auto& m : choix[u].morceaux) bande = std::min(bande, travaux[gardes[m.prise]].frequence / 2);
    if (!ecrireTexte((neuf / "exemple.txt").string(), exemple)) return echec((neuf / "exemple.txt").string());
    if (!ecrireBase(neuf.string(), base, sonsBase, erreur)) {
        std::error_code ignore;
        fs::remove_all(neuf, ignore);
        return false;
    }
    // The room tone its pauses will carry, found once in the database as written.
    std::uint32_t fond[3];
    bool avecFond = false;
    {
        BaseVoix relue;
        EmplacementFond ou;
        const auto abandon = [&] {
            const std::string raison = erreur;
            echec(neuf.string());
            erreur = raison;
            return false;
        };
        if (!chargerBase(neuf.string(), relue, erreur)) return abandon();
        if (!relue.vide()) {
            const Selecteur s(relue);
            Enregistrements e(relue);
            if (!choisirFond(s, e, ou, erreur)) return abandon();
        }
        avecFond = ou.fin > 0;
        fond[0] = ou.enregistrement, fond[1] = ou.debut, fond[2] = ou.fin;
    }
    const std::string texteMarques =
        ecrireMarques(marques, bande < frequenceUnites / 2 ? bande : 0, r.gain, avecFond ? fond : nullptr);
    if (!ecrireTexte((neuf / "marques.txt").string(), texteMarques)) return echec((neuf / "marques.txt").string());

    // A signal come while the voice was written cancels the build, though
    // its thread may not have run yet (the writing can end in a millisecond):
    // the voice stays as it was, and that thread removes the new one and ends
    // the process.
    std::unique_lock<std::mutex> garde(verrouNeuf);
    if (finDemandee()) {
        garde.unlock();
        for (;;) pause();
    }
    // The old voice's other files (licence, attribution...) are not the builder's: they stay.
    if (fs::is_directory(cible, e)) {
        for (const auto& f : fs::directory_iterator(cible, e)) {
            const fs::path dans = neuf / f.path().filename();
            if (!fs::exists(dans) && f.path().extension() != ".dp") fs::copy(f.path(), dans, fs::copy_options::recursive, e);
        }
        const fs::path vieux = cible.string() + ".vieux-" + std::to_string(getpid());
        fs::rename(cible, vieux, e);
        if (e) {
            garde.unlock();
            return echec(cible.string());
        }
        fs::rename(neuf, cible, e);
        if (e) {
            std::error_code ignore;
            fs::rename(vieux, cible, ignore);
            garde.unlock();
            return echec(cible.string());
        }
        neufEnCours.clear();
        garde.unlock();
        fs::remove_all(vieux, e);
    } else {
        fs::rename(neuf, cible, e);
        if (!e) neufEnCours.clear();
        garde.unlock();
        if (e) return echec(cible.string());
    }
    return true;
}

bool phrasesALire(const std::string& cheminTable, const std::string& script, const std::vector<std::string>& unites,
                  std::vector<PhraseALire>& phrases, std::vector<std::string>& introuvables, std::string& erreur) {
    phrases.clear();
    introuvables.clear();
    std::vector<EntreeTable> table;
    if (!lireTable(cheminTable, table, erreur)) return false;
    std::vector<std::vector<std::string>> sequences;
    std::vector<std::string> noms;
    for (const std::string& nom : unites)
        for (const EntreeTable& e : table)
            if (e.nom == nom && e.pause < 0) {
                sequences.push_back(e.phonemes);
                noms.push_back(nom);
                break;
            }
    std::ifstream f(script);
    if (!f) {
        erreur = messageFichier(script);
        return false;
    }
    std::vector<std::string> textes;
    std::vector<int> lignes;
    std::string ligne;
    for (int n = 1; std::getline(f, ligne); ++n) {
        if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
        if (ligne.find_first_not_of(" \t") == std::string::npos) continue;
        textes.push_back(ligne);
        lignes.push_back(n);
    }
    std::vector<std::vector<int>> comptes;
    if (!compterUnites(sequences, textes, comptes, erreur)) return false;
    std::vector<bool> dites(noms.size(), false);
    for (const PhraseUtile& p : choisirPhrases(comptes, {}, 1)) {
        PhraseALire a{lignes[p.phrase], textes[p.phrase], {}};
        for (std::size_t u : p.unites) {
            a.unites.push_back(noms[u]);
            dites[u] = true;
        }
        phrases.push_back(std::move(a));
    }
    for (std::size_t u = 0; u < noms.size(); ++u)
        if (!dites[u]) introuvables.push_back(noms[u]);
    // Names not in the table at all cannot be said either.
    for (const std::string& nom : unites)
        if (std::find(noms.begin(), noms.end(), nom) == noms.end()) introuvables.push_back(nom);
    return true;
}

bool constructionSaine(std::size_t gardes, std::size_t total, const std::vector<double>& couts, std::string& chiffres) {
    const double part = total ? static_cast<double>(gardes) / static_cast<double>(total) : 0;
    const double cout = couts.empty() ? 0 : mediane(couts);
    const std::size_t hors = static_cast<std::size_t>(
        std::count_if(couts.begin(), couts.end(), [](double c) { return c > coutMaxPrise; }));
    const double partHors = couts.empty() ? 1 : static_cast<double>(hors) / static_cast<double>(couts.size());
    char texte[240];
    std::snprintf(texte, sizeof texte,
                  "%zu enregistrements gardés sur %zu (%.0f %%, au moins %.0f %%), coût d'alignement médian %.2f "
                  "(au plus %.2f), %.0f %% au-dessus de %.2f (au plus %.0f %%)",
                  gardes, total, 100 * part, 100 * partMinRemplacement, cout, coutMaxRemplacement, 100 * partHors,
                  coutMaxPrise, 100 * partMaxHorsLimite);
    chiffres = texte;
    return !couts.empty() && part >= partMinRemplacement && cout <= coutMaxRemplacement && partHors <= partMaxHorsLimite;
}

}  // namespace voxcat
