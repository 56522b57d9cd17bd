// SPDX-License-Identifier: GPL-3.0-or-later
// construire-voix: the default voice from espeak-ng's running speech, one unit file per line of the sound table.
#include <espeak-ng/speak_lib.h>
#include <getopt.h>
#include <samplerate.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "encodeur.h"
#include "espeak.h"
#include "fichier.h"
#include "nombre.h"
#include "paire.h"
#include "patron.h"
#include "sons.h"

namespace {

// A unit's carrier: a schwa before it and "t@" behind it make one word of
// running speech whose middle is the unit; the closure of that t is silence
// between them, a clean place to cut. After a voiceless stop, whose burst
// would merge with the t, "@" alone follows.
struct Porteuse {
    std::vector<std::string> avant{"@"};
    std::vector<std::string> apres{"t", "@"};
    std::vector<std::string> apresOcclusive{"@"};
};

// Every unit at the one quality asked for: a ceiling on bytes per second
// would lower it unit by unit, most for the hissing ones, and an MCD aimed at
// would search it unit by unit.
voxcat::ReglagesEncodeur sansPlafond() {
    voxcat::ReglagesEncodeur r;
    r.debitMax = 0;
    r.mcdVise = 0;
    return r;
}

struct Reglages {
    voxcat::ReglagesEncodeur encodeur = sansPlafond();
    Porteuse porteuse;
    int fils = 2;
    int vitesse = 0;             // espeak-ng words per minute; 0 keeps its default
    bool partielle = false;      // a table that does not name every pair
    bool chaqueNormalise = false;
    bool wav = false;            // also the cut recordings, to hear them
};

constexpr double crete = 30000;          // the loudest unit's peak, inside what level codes reach
constexpr int fenetreZero = 44;          // a cut moves to a zero crossing at most 1 ms away
constexpr int fondu = 22;                // then fades over 0.5 ms: no click where units meet
constexpr int silenceOcclusion = 64;     // |sample| of espeak-ng's stop closures (they are 0)

// Their event sits at the burst, the closure before it counted in the phoneme before.
bool occlusiveSourde(const std::string& p) { return p == "p" || p == "t" || p == "k"; }

// What libespeak-ng says for one text: the samples at its rate and each
// phoneme's first sample.
struct Parole {
    std::vector<short> echantillons;
    std::vector<std::string> noms;
    std::vector<long> debuts;
};
Parole* enCours = nullptr;

int recevoir(short* w, int n, espeak_EVENT* ev) {
    if (w && n > 0) enCours->echantillons.insert(enCours->echantillons.end(), w, w + n);
    for (; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev) {
        if (ev->type != espeakEVENT_PHONEME) continue;
        char nom[9] = {};
        std::memcpy(nom, ev->id.string, 8);  // not terminated when all 8 bytes are used
        if (nom[0] == '_') continue;         // pauses: not in the carrier's list
        enCours->noms.push_back(nom);
        enCours->debuts.push_back(ev->sample);
    }
    return 0;
}

bool dire(const std::string& phonemes, Parole& p) {
    p = Parole{};
    enCours = &p;
    const std::string texte = "[[" + phonemes + "]]";
    const espeak_ERROR e = espeak_Synth(texte.c_str(), texte.size() + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
    espeak_Synchronize();
    enCours = nullptr;
    return e == EE_OK;
}

// The closure before a voiceless stop's burst: back from the burst over the
// silence, no further than borne.
long debutOcclusion(const std::vector<short>& x, long salve, long borne) {
    long i = std::min<long>(salve, static_cast<long>(x.size()));
    // The burst event may sit a little after the silence ends.
    long j = i;
    while (j > borne && j > i - 44 && std::abs(x[j - 1]) > silenceOcclusion) --j;
    if (j == borne || std::abs(x[j - 1]) > silenceOcclusion) return i;
    while (j > borne && std::abs(x[j - 1]) <= silenceOcclusion) --j;
    return j;
}

// Nearest sign change within the window, so that the cut falls between two
// samples of opposite signs.
long versZero(const std::vector<float>& x, long i) {
    const long n = static_cast<long>(x.size());
    for (long d = 0; d <= fenetreZero; ++d)
        for (long k : {i - d, i + d})
            if (k > 0 && k < n && (x[k - 1] <= 0) != (x[k] <= 0)) return k;
    return std::clamp(i, 0L, n);
}

std::vector<float> doubler(const std::vector<short>& x) {
    std::vector<float> entree(x.begin(), x.end()), sortie(2 * x.size() + 16);
    SRC_DATA d{};
    d.data_in = entree.data();
    d.input_frames = static_cast<long>(entree.size());
    d.data_out = sortie.data();
    d.output_frames = static_cast<long>(sortie.size());
    d.src_ratio = static_cast<double>(voxcat::frequenceUnites) / 22050;
    if (src_simple(&d, SRC_SINC_BEST_QUALITY, 1) != 0) return {};
    sortie.resize(static_cast<std::size_t>(d.output_frames_gen));
    return sortie;
}

// The unit cut from its carrier, at 44100 Hz.
// avis tells when espeak-ng said another phoneme than asked (it turns i into j
// before a vowel, for instance).
bool decouper(const voxcat::Son& e, const Porteuse& porteuse, std::vector<float>& son, std::string& avis,
              std::string& erreur) {
    std::vector<std::string> mot = porteuse.avant;
    mot.insert(mot.end(), e.phonemes.begin(), e.phonemes.end());
    const auto& apres = occlusiveSourde(e.phonemes.back()) ? porteuse.apresOcclusive : porteuse.apres;
    mot.insert(mot.end(), apres.begin(), apres.end());
    // | keeps two phonemes apart that would read as one (d and Z as dZ).
    std::string texte;
    for (const auto& p : mot) texte += (texte.empty() ? "" : "|") + p;

    Parole p;
    if (!dire(texte, p)) {
        erreur = "espeak-ng ne sait pas dire [[" + texte + "]]";
        return false;
    }
    // An unknown phoneme name ends the utterance early: the events tell.
    if (p.noms.size() != mot.size()) {
        std::string entendu;
        for (const auto& n : p.noms) entendu += n + " ";
        erreur = "espeak-ng dit [[" + texte + "]] comme " + entendu;
        return false;
    }
    const std::size_t premier = porteuse.avant.size(), suivant = premier + e.phonemes.size();
    avis.clear();
    for (std::size_t i = premier; i < suivant; ++i) {
        const std::string& dit = p.noms[i];
        if (dit != mot[i] && dit != mot[i] + "-") avis += " " + mot[i] + "->" + dit;
    }
    long debut = p.debuts[premier], fin = p.debuts[suivant];
    if (occlusiveSourde(e.phonemes.front())) debut = debutOcclusion(p.echantillons, debut, p.debuts[premier - 1]);
    if (occlusiveSourde(mot[suivant])) fin = debutOcclusion(p.echantillons, fin, p.debuts[suivant - 1]);
    if (fin <= debut) {
        erreur = "rien entre les evenements de [[" + texte + "]]";
        return false;
    }
    const std::vector<float> double_ = doubler(p.echantillons);
    const long a = versZero(double_, 2 * debut), b = std::max(a + 1, versZero(double_, 2 * fin));
    son.assign(double_.begin() + a, double_.begin() + std::min<long>(b, double_.size()));
    const std::size_t n = std::min<std::size_t>(fondu, son.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const float g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / n));
        son[i] *= g;
        son[son.size() - 1 - i] *= g;
    }
    return true;
}

// A pause: the rest level held, in pair codes of at most 254 samples.
std::vector<unsigned char> repos(int ms) {
    long reste = std::max(1L, static_cast<long>(ms) * voxcat::frequenceUnites / 1000);
    std::vector<unsigned char> u;
    while (reste > 0) {
        const long d = std::min(reste, 254L);
        u.push_back(voxcat::encoder(voxcat::niveauRepos));
        u.push_back(voxcat::encoder(static_cast<int>(d)));
        reste -= d;
    }
    return u;
}

// Units done and time left, rewritten in place; only for a terminal.
class Avancement {
public:
    explicit Avancement(std::size_t total)
        : total_(total), terminal_(isatty(STDERR_FILENO)), depart_(std::chrono::steady_clock::now()) {}
    void un() {
        const std::size_t faits = ++faits_;
        if (!terminal_) return;
        std::lock_guard<std::mutex> verrou(m_);
        const double ecoule = std::chrono::duration<double>(std::chrono::steady_clock::now() - depart_).count();
        const long reste = std::lround(ecoule / faits * (total_ - faits));
        std::fprintf(stderr, "\r%zu/%zu unites, encore %ld:%02ld ", faits, total_, reste / 60, reste % 60);
        if (faits == total_) std::fputc('\n', stderr);
    }

private:
    std::size_t total_;
    bool terminal_;
    std::chrono::steady_clock::time_point depart_;
    std::atomic<std::size_t> faits_{0};
    std::mutex m_;
};

bool ecrireWav(const std::string& nom, const std::vector<float>& son) {
    SF_INFO info{};
    info.samplerate = voxcat::frequenceUnites;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(nom.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> x(son.size());
    for (std::size_t i = 0; i < son.size(); ++i) x[i] = static_cast<short>(std::lround(std::clamp(son[i], -32768.0f, 32767.0f)));
    const bool ok = sf_write_short(f, x.data(), static_cast<sf_count_t>(x.size())) == static_cast<sf_count_t>(x.size());
    return sf_close(f) == 0 && ok;
}

// On standard error for a wrong command line (status 2), on standard output for --help.
int usage(std::FILE* f = stderr) {
    std::fprintf(f,
                 "usage: construire-voix [-q QUALITE] [-j FILS] [-s MOTS_PAR_MINUTE] [--partielle]\n"
                 "                       [--avant PH] [--apres PH] [--apres-occlusive PH]\n"
                 "                       [--normaliser-chaque] [--wav] TABLE DOSSIER\n"
                 "  TABLE  une unite par ligne: son NOM (deux lettres, ou espace) et ses phonemes\n"
                 "         espeak-ng separes d'une espace, ou _MS pour une pause\n"
                 "  --avant, --apres  les phonemes qui portent l'unite (\"@\", \"t @\"),\n"
                 "         --apres-occlusive apres une unite finie par p, t ou k (\"@\")\n"
                 "  --normaliser-chaque  chaque unite a pleine echelle, pas un gain pour toutes\n"
                 "  --wav  aussi DOSSIER/NOM.wav, l'enregistrement decoupe\n");
    return f == stdout ? 0 : 2;
}

// What a voice's build writes, and what an older build of it may have left
// there that would be stale: none of it comes over into the new voice.
bool fichierDeVoix(const std::filesystem::path& f) {
    const std::string nom = f.filename().string(), ext = f.extension().string();
    return ext == ".dp" || ext == ".wav" || nom == "base.index" || nom == "base.sons" || nom == "marques.txt" ||
           nom == "exemple.txt";
}

// The directory the voice replaces: none yet, or a voice (its espace.dp) or
// an empty directory, of files only; their other files (a licence) are
// carried into the new voice. False with the message otherwise, before any
// work: a directory that is not a voice is never replaced.
bool cibleRemplacable(const std::string& dossier, std::vector<std::filesystem::path>& gardes, std::string& erreur) {
    namespace fs = std::filesystem;
    std::error_code e;
    const fs::file_status st = fs::symlink_status(dossier, e);
    if (!fs::exists(st)) return true;
    if (!fs::is_directory(st)) {
        erreur = voxcat::messageFichier(dossier, "pas un dossier");
        return false;
    }
    bool vide = true;
    for (fs::directory_iterator it(dossier, e), fin; !e && it != fin; it.increment(e)) {
        vide = false;
        if (it->is_directory(e)) {
            erreur = voxcat::messageFichier(dossier, "il tient le dossier " + it->path().filename().string() +
                                                         ", une voix n'en a pas");
            return false;
        }
        if (!fichierDeVoix(it->path())) gardes.push_back(it->path());
    }
    if (e) {
        erreur = voxcat::messageFichier(dossier, e.message());
        return false;
    }
    if (!vide && !fs::exists(fs::path(dossier) / "espace.dp", e)) {
        erreur = voxcat::messageFichier(dossier, "pas une voix (espace.dp manque) : il n'est pas remplacé");
        return false;
    }
    return true;
}

int construire(const std::string& chemin, const std::string& nomDossier, const Reglages& r) {
    std::vector<voxcat::Son> table;
    std::string erreur;
    // By its full path, so that "." or "voix/" has a place beside it.
    std::string dossier = std::filesystem::absolute(nomDossier).lexically_normal().string();
    while (dossier.size() > 1 && dossier.back() == '/') dossier.pop_back();
    if (!voxcat::lireFichierSons(chemin, table, erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return EXIT_FAILURE;
    }
    if (!r.partielle) {
        std::set<std::string> noms;
        for (const auto& e : table) noms.insert(e.nom);
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'a'; b <= 'z'; ++b)
                if (!noms.count({a, b})) {
                    std::fprintf(stderr, "%s: pas de ligne pour %c%c\n", chemin.c_str(), a, b);
                    return EXIT_FAILURE;
                }
        if (!noms.count("espace")) {
            std::fprintf(stderr, "%s: pas de ligne pour espace\n", chemin.c_str());
            return EXIT_FAILURE;
        }
    }

    std::vector<std::filesystem::path> gardes;
    if (!cibleRemplacable(dossier, gardes, erreur)) {
        std::fprintf(stderr, "%s\n", erreur.c_str());
        return EXIT_FAILURE;
    }

    if (voxcat::demarrerEspeak() != 22050 ||
        espeak_SetVoiceByName("fr") != EE_OK) {
        std::fprintf(stderr, "construire-voix: libespeak-ng ne demarre pas avec sa voix francaise a 22050 Hz\n");
        return EXIT_FAILURE;
    }
    espeak_SetSynthCallback(recevoir);
    if (r.vitesse > 0) espeak_SetParameter(espeakRATE, r.vitesse, 0);

    // libespeak-ng speaks one text at a time: every carrier first, then the
    // encoder, the slow part, on several threads.
    std::vector<std::vector<float>> sons(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].pause >= 0) continue;
        std::string avis;
        if (!decouper(table[i], r.porteuse, sons[i], avis, erreur)) {
            std::fprintf(stderr, "%s:%d: %s\n", chemin.c_str(), table[i].ligne, erreur.c_str());
            return EXIT_FAILURE;
        }
        if (!avis.empty())
            std::fprintf(stderr, "%s:%d: espeak-ng dit%s\n", chemin.c_str(), table[i].ligne, avis.c_str());
    }
    espeak_Terminate();

    // One gain for the whole voice keeps each sound as loud as in running speech.
    float max = 0;
    for (const auto& s : sons)
        for (float x : s) max = std::max(max, std::fabs(x));
    for (auto& s : sons) {
        float m = 0;
        for (float x : s) m = std::max(m, std::fabs(x));
        const float gain = static_cast<float>(crete / (r.chaqueNormalise ? m : max));
        if (m > 0)
            for (float& x : s) x *= gain;
    }

    std::vector<voxcat::Unite> unites(table.size());
    Avancement avancement(table.size());
    std::atomic<std::size_t> prochain{0};
    auto travailler = [&] {
        for (std::size_t i; (i = prochain++) < table.size();) {
            if (table[i].pause >= 0)
                unites[i].octets = repos(table[i].pause);
            else
                unites[i] = voxcat::encoderUnite(sons[i], r.encodeur);
            avancement.un();
        }
    };
    std::vector<std::thread> fils;
    for (int k = 1; k < r.fils; ++k) fils.emplace_back(travailler);
    travailler();
    for (auto& f : fils) f.join();

    // Written beside the voice, then put in its place whole: a failure or
    // a signal leaves the voice as it was, and nothing of an older build
    // (its database, its marks) stays in the new one.
    voxcat::DossierNeuf neuf;
    if (!neuf.creer(dossier)) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(dossier + ".neuf-" + std::to_string(getpid()), neuf.raison()).c_str());
        return EXIT_FAILURE;
    }
    double secondes = 0, snr = 0;
    std::size_t octets = 0, sonores = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string nom = neuf.chemin() + "/" + table[i].nom + ".dp";
        voxcat::Faute faute;
        if (!voxcat::ecrireEntier(nom, unites[i].octets, faute)) return voxcat::signaler(faute);
        const std::string wav = neuf.chemin() + "/" + table[i].nom + ".wav";
        if (r.wav && table[i].pause < 0 && !ecrireWav(wav, sons[i])) {
            std::fprintf(stderr, "%s\n", voxcat::messageFichier(wav, std::strerror(errno)).c_str());
            return EXIT_FAILURE;
        }
        octets += unites[i].octets.size();
        if (table[i].pause < 0) {
            secondes += static_cast<double>(sons[i].size()) / voxcat::frequenceUnites;
            snr += unites[i].snr;
            ++sonores;
        }
    }
    for (const auto& f : gardes) {
        std::error_code e;
        std::filesystem::copy(f, std::filesystem::path(neuf.chemin()) / f.filename(),
                              std::filesystem::copy_options::copy_symlinks, e);
        if (e) {
            std::fprintf(stderr, "%s\n", voxcat::messageFichier(f.string(), e.message()).c_str());
            return EXIT_FAILURE;
        }
    }
    if (!neuf.remplacer()) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(dossier, neuf.raison()).c_str());
        return EXIT_FAILURE;
    }
    std::printf("%s, %.1f s de son, %s, SNR moyen %.2f dB\n",
                voxcat::compter(static_cast<long long>(table.size()), "unite", "unites").c_str(), secondes,
                voxcat::compter(static_cast<long long>(octets), "octet", "octets").c_str(),
                sonores ? snr / sonores : 0.0);
    return EXIT_SUCCESS;
}

// The carrier's phonemes from one option's value, separated by spaces; a cut
// needs one on each side, so none is refused.
bool phonemes(const char* texte, std::vector<std::string>& v) {
    std::istringstream mots(texte);
    v.clear();
    for (std::string p; mots >> p;) v.push_back(p);
    return !v.empty();
}

// One parser for every option; false on anything it does not know.
bool lireOptions(int argc, char* argv[], Reglages& r, std::vector<const char*>& fichiers) {
    enum { partielle = 1000, avant, apres, apresOcclusive, wav, normaliserChaque };
    static const option longues[] = {
        {"partielle", no_argument, nullptr, partielle},
        {"avant", required_argument, nullptr, avant},
        {"apres", required_argument, nullptr, apres},
        {"apres-occlusive", required_argument, nullptr, apresOcclusive},
        {"wav", no_argument, nullptr, wav},
        {"normaliser-chaque", no_argument, nullptr, normaliserChaque},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage says it all
    double v;
    int c;
    while ((c = getopt_long(argc, argv, "q:j:s:", longues, nullptr)) != -1) {
        switch (c) {
            case 'q':
                if (!voxcat::lireNombre(optarg, -20, 40, r.encodeur.qualite)) return false;
                break;
            case 'j':
                if (!voxcat::lireNombre(optarg, 1, 64, v)) return false;
                r.fils = static_cast<int>(v);
                break;
            case 's':
                if (!voxcat::lireNombre(optarg, 80, 450, v)) return false;
                r.vitesse = static_cast<int>(v);
                break;
            case partielle: r.partielle = true; break;
            case avant:
                if (!phonemes(optarg, r.porteuse.avant)) return false;
                break;
            case apres:
                if (!phonemes(optarg, r.porteuse.apres)) return false;
                break;
            case apresOcclusive:
                if (!phonemes(optarg, r.porteuse.apresOcclusive)) return false;
                break;
            case wav: r.wav = true; break;
            case normaliserChaque: r.chaqueNormalise = true; break;
            default: return false;
        }
    }
    for (int i = optind; i < argc; ++i) fichiers.push_back(argv[i]);
    return fichiers.size() == 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) return usage(stdout);
    Reglages r;
    std::vector<const char*> fichiers;
    if (!lireOptions(argc, argv, r, fichiers)) return usage();
    return construire(fichiers[0], fichiers[1], r);
}
