// SPDX-License-Identifier: GPL-3.0-or-later
// voxcat-bench: whole-process speed and memory of voxcat against espeak-ng, flite and a plain copy.
//
// Usage: voxcat-bench [--table] [--runs N] [--wav-a-dp PATH] [--voice DIR] VOXCAT
//        voxcat-bench --prepare DIR   (only writes the unit files and texts into DIR)
// It makes its own unit files and texts in a fresh directory under $TMPDIR,
// runs every program several times, interleaved, with standard output sent to
// /dev/null, and prints medians: a report against the targets, or with
// --table a markdown table.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "encodeur.h"
#include "paire.h"

extern char** environ;

namespace {

constexpr int codesParUnite = 1000;
constexpr long motsTexte = 20000;              // the long text, in words
constexpr long pairesCroissance[] = {1000, 10000, 100000};  // 1x, 10x, 100x
const char* const cheminTime = "/usr/bin/time";

std::string dossierTravail;  // removed on every way out: the outputs run to gigabytes

void nettoyer() {
    if (dossierTravail.empty()) return;
    const std::string commande = "rm -rf '" + dossierTravail + "'";
    if (std::system(commande.c_str()) != 0) std::fprintf(stderr, "voxcat-bench: could not remove %s\n", dossierTravail.c_str());
}

[[noreturn]] void mourir(const std::string& quoi) {
    std::fprintf(stderr, "voxcat-bench: %s\n", quoi.c_str());
    nettoyer();
    std::exit(1);
}

std::string absolu(const std::string& chemin) {
    char* r = realpath(chemin.c_str(), nullptr);
    if (!r || access(r, X_OK) != 0) mourir("no program at " + chemin);
    const std::string s = r;
    std::free(r);
    return s;
}

// A small deterministic generator: the same files on every machine and run.
struct Hasard {
    std::uint64_t etat;
    explicit Hasard(std::uint64_t graine) : etat(graine * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t suivant() {
        etat ^= etat << 13;
        etat ^= etat >> 7;
        etat ^= etat << 17;
        return static_cast<std::uint32_t>(etat >> 11);
    }
    int entre(int bas, int haut) { return bas + static_cast<int>(suivant() % (haut - bas + 1)); }
};

void ecrire(const std::string& nom, const std::string& contenu) {
    std::ofstream f(nom, std::ios::binary);
    f << contenu;
    if (!f.flush()) mourir("cannot write " + nom);
}

// A speech-like unit: a voiced swing about the rest level whose loudness rises
// and falls like a syllable, levels spread over 0..254, durations 2..12.
std::string unite(std::uint64_t graine, double crete) {
    Hasard h(graine);
    std::string octets;
    double phase = 0;
    for (int i = 0; i < codesParUnite; ++i) {
        const double enveloppe = std::sin(M_PI * (i + 0.5) / codesParUnite);
        phase += 0.6 + 0.4 * (h.suivant() % 1000) / 1000.0;
        int niveau = 128 + static_cast<int>(std::lround(crete * enveloppe * std::sin(phase))) + h.entre(-3, 3);
        niveau = std::clamp(niveau, 0, 254);
        octets += static_cast<char>(voxcat::encoder(niveau));
        octets += static_cast<char>(voxcat::encoder(h.entre(2, 12)));
    }
    return octets;
}

void ecrireUnites(const std::string& dossier) {
    std::string lettres;
    for (char c = 'A'; c <= 'Z'; ++c) lettres += c;
    for (char c = 'a'; c <= 'z'; ++c) lettres += c;
    for (char a : lettres)
        for (char b : lettres)
            ecrire(dossier + "/" + a + b + ".dp", unite(static_cast<unsigned char>(a) * 256 + static_cast<unsigned char>(b), 126));
    ecrire(dossier + "/ .dp", unite(1, 12));  // the space: a quiet murmur
}

// English words, so that the peers speak as they would for a user.
const char* const mots[] = {
    "the", "voice", "reads", "a", "long", "letter", "from", "home", "and", "every", "word", "of", "it",
    "comes", "out", "clear", "small", "program", "turns", "text", "into", "sound", "quickly", "when",
    "we", "write", "short", "stories", "about", "rivers", "mountains", "people", "travel", "through",
    "quiet", "villages", "morning", "evening", "light", "falls", "on", "old", "stone", "houses", "near",
    "market", "square", "children", "play", "while", "their", "parents", "talk", "weather", "bread",
    "coffee", "music", "street", "window", "garden", "flowers", "summer", "winter", "friends", "visit",
    "after", "work", "train", "station", "ticket", "journey", "north", "south", "city", "lights",
    "remember", "happy", "simple", "things", "like", "walking", "slowly", "beside", "water", "listen",
    "birds", "singing", "trees", "wind", "carries", "smell", "rain", "across", "fields", "farmers",
    "harvest", "wheat", "autumn", "colors", "change", "leaves", "yellow", "red", "brown", "sky",
    "grey", "clouds", "gather", "over", "hills", "night", "comes", "early", "lamps", "glow", "warm",
    "kitchen", "dinner", "table", "family", "shares", "news", "day", "tomorrow", "brings", "another",
    "chance", "learn", "something", "new", "book", "page", "library", "teacher", "student", "question",
    "answer", "number", "seven", "twelve", "hundred", "thousand", "bright", "careful", "gentle", "strong",
    "is", "to", "in", "with", "for", "they", "she", "he", "our", "this", "that", "was", "will", "can",
};

// Sentences of those words until the text holds at least the given number of
// letter pairs, as voxcat cuts them (a space drops an odd letter, nothing else
// does), and of words.
std::string texte(long paires, std::uint64_t graine, long motsVoulus = 0) {
    Hasard h(graine);
    std::string t;
    long compte = 0, nbMotsEcrits = 0;
    int tenues = 0;
    const int nbMots = sizeof mots / sizeof mots[0];
    for (int phrase = 1; compte < paires || nbMotsEcrits < motsVoulus; ++phrase) {
        const int longueur = h.entre(5, 14);
        for (int i = 0; i < longueur; ++i) {
            std::string mot = mots[h.entre(0, nbMots - 1)];
            if (i == 0) mot[0] = static_cast<char>(mot[0] - 'a' + 'A');
            for (std::size_t k = 0; k < mot.size(); ++k)
                if (++tenues == 2) {
                    tenues = 0;
                    ++compte;
                }
            t += mot;
            ++nbMotsEcrits;
            if (i + 1 < longueur) {
                t += ' ';
                tenues = 0;
            }
        }
        t += phrase % 4 ? ". " : ".\n";
        if (phrase % 4) tenues = 0;
    }
    return t;
}

struct Mesure {
    double mur = 0;   // wall seconds
    double cpu = 0;   // user + system seconds
    long rssKo = 0;   // peak resident set, KiB (0 when /usr/bin/time is missing)
};

double maintenant() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

bool avecTime() { return access(cheminTime, X_OK) == 0; }

// Runs one command in dossier, standard output to sortie and error to /dev/null, under
// /usr/bin/time for its peak memory. Any exit status but 0 stops the bench.
Mesure lancer(const std::string& dossier, std::vector<std::string> commande, const std::string& sortie = "/dev/null") {
    const std::string fichierRss = dossier + "/.rss";
    if (avecTime()) commande.insert(commande.begin(), {cheminTime, "-f", "%M", "-o", fichierRss});
    std::vector<char*> argv;
    for (auto& a : commande) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dossier.c_str());
    const double debut = maintenant();
    pid_t pid;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) mourir("cannot start " + commande[0]);
    int statut;
    rusage usage;
    if (wait4(pid, &statut, 0, &usage) != pid) mourir("wait4");
    Mesure m;
    m.mur = maintenant() - debut;
    m.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    std::string ligne;
    for (auto& a : commande) ligne += a + " ";
    if (!WIFEXITED(statut) || WEXITSTATUS(statut) != 0) mourir("failed: " + ligne);
    if (avecTime()) {
        std::ifstream f(fichierRss);
        if (!(f >> m.rssKo)) mourir("no peak memory from " + ligne);
    }
    return m;
}

double duree(const std::string& wav) {
    SF_INFO info{};
    SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
    if (!f) mourir("cannot read " + wav + ": " + sf_strerror(nullptr));
    sf_close(f);
    return static_cast<double>(info.frames) / info.samplerate;
}

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The runs of one program on one input: medians of wall and CPU time, the largest peak memory.
struct Serie {
    std::string nom;
    std::function<Mesure()> lancer;
    std::string sortie;  // the WAV it leaves, for the audio duration
    std::string tampon{};  // voxcat's other output, "tampon.dp"
    std::vector<Mesure> mesures{};
    double audio = 0;
    double mur() const { std::vector<double> v; for (auto& m : mesures) v.push_back(m.mur); return mediane(v); }
    double cpu() const { std::vector<double> v; for (auto& m : mesures) v.push_back(m.cpu); return mediane(v); }
    long rss() const { long r = 0; for (auto& m : mesures) r = std::max(r, m.rssKo); return r; }
    double parMur() const { return audio / mur(); }
    double parCpu() const { return audio / cpu(); }
};

// Every series in turn, run after run, so that a noisy spell hits all alike.
void entrelacer(std::vector<Serie*> series, int tours) {
    for (int t = 0; t < tours; ++t)
        for (Serie* s : series) {
            // A fresh output each time: truncating the last run's gigabyte is not this run's work.
            if (!s->sortie.empty()) unlink(s->sortie.c_str());
            if (!s->tampon.empty()) unlink(s->tampon.c_str());
            // Nor is writing back the previous run's gigabyte: every run
            // starts with nothing waiting for the disk.
            sync();
            s->mesures.push_back(s->lancer());
            if (!s->sortie.empty()) s->audio = duree(s->sortie);
        }
}

bool existe(const std::string& chemin) { return access(chemin.c_str(), X_OK) == 0; }

long long taille(const std::string& chemin) {
    struct stat st;
    if (stat(chemin.c_str(), &st) != 0) mourir("no " + chemin);
    return st.st_size;
}

// The floor under a voxcat series: dd writing from /dev/zero, 64 KiB at a
// time through user space, as many bytes as that series' last run wrote
// ("rendu1.wav" and "tampon.dp"). It runs right after it, in the same round.
Serie plancher(const Serie& voxcat, const std::string& dossier) {
    const std::string rendu = voxcat.sortie, tampon = voxcat.tampon;
    return {"dd", [=] {
                const long long octets = taille(rendu) + taille(tampon);
                unlink((dossier + "/zero.bin").c_str());
                return lancer(dossier, {"dd", "if=/dev/zero", "of=zero.bin", "bs=64K", "count=" + std::to_string(octets),
                                        "iflag=count_bytes", "status=none"});
            }, ""};
}

std::string chiffre(double v, int decimales = 0) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimales, v);
    // Thousands separated by commas for the larger figures.
    std::string s = b;
    std::size_t point = s.find('.');
    if (point == std::string::npos) point = s.size();
    for (long i = static_cast<long>(point) - 3; i > (s[0] == '-' ? 1 : 0); i -= 3) s.insert(i, ",");
    return s;
}

std::string mib(long ko) { return ko ? chiffre(ko / 1024.0, 2) + " MiB" : "n/a (no /usr/bin/time)"; }

// wav-a-dp at several quality settings on one recording; its own summary line
// gives the SNR and the byte rate. Fills the rows of the table.
struct LigneEncodeur {
    std::string reglage;
    std::string snr, octetsParSeconde;
    double tempsReel = 0;  // seconds of recording encoded per wall second
};

const char* const phraseEncodeur =
    "The quick brown fox jumps over the lazy dog, and then it runs home before the rain.";

std::vector<LigneEncodeur> mesurerEncodeur(const std::string& dossier, const std::string& wavadp,
                                           const std::string& enregistrement, int tours);

}  // namespace

int main(int argc, char* argv[]) {
    bool tableau = false;
    int tours = 5;
    std::string wavadp, voxcat, preparer, voix;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--table") tableau = true;
        else if (a == "--runs" && i + 1 < argc) tours = std::max(1, std::atoi(argv[++i]));
        else if (a == "--wav-a-dp" && i + 1 < argc) wavadp = argv[++i];
        else if (a == "--prepare" && i + 1 < argc) preparer = argv[++i];
        else if (a == "--voice" && i + 1 < argc) voix = argv[++i];
        else if (a[0] != '-' && voxcat.empty()) voxcat = a;
        else mourir("usage: voxcat-bench [--table] [--runs N] [--wav-a-dp PATH] [--voice DIR] VOXCAT");
    }
    if (!preparer.empty()) {
        // Only the inputs, for profiling by hand.
        ecrireUnites(preparer);
        ecrire(preparer + "/texte.txt", texte(0, 1, motsTexte));
        for (long p : pairesCroissance) ecrire(preparer + "/texte-" + std::to_string(p) + ".txt", texte(p, 2));
        return 0;
    }
    if (voxcat.empty()) mourir("usage: voxcat-bench [--table] [--runs N] [--wav-a-dp PATH] [--voice DIR] VOXCAT");
    voxcat = absolu(voxcat);
    if (!wavadp.empty()) wavadp = absolu(wavadp);
    if (!voix.empty()) voix = absolu(voix);

    const char* tmp = std::getenv("TMPDIR");
    std::string modele = std::string(tmp && *tmp ? tmp : "/tmp") + "/voxcat-bench.XXXXXX";
    if (!mkdtemp(modele.data())) mourir("cannot make a directory in " + modele);
    const std::string d = modele;
    dossierTravail = d;

    ecrireUnites(d);
    ecrire(d + "/texte.txt", texte(0, 1, motsTexte));
    for (long p : pairesCroissance) ecrire(d + "/texte-" + std::to_string(p) + ".txt", texte(p, 2));

    auto voxcatSur = [&](const std::string& t) {
        return [=] { return lancer(d, {voxcat, t}); };
    };
    Serie vox{"voxcat", voxcatSur("texte.txt"), d + "/rendu1.wav", d + "/tampon.dp"};
    Serie esp{"espeak-ng -w", [=] { return lancer(d, {"espeak-ng", "-w", "espeak.wav", "-f", "texte.txt"}); },
              d + "/espeak.wav"};
    Serie fli{"flite -voice kal16", [=] { return lancer(d, {"flite", "-voice", "kal16", "-f", "texte.txt", "-o", "flite.wav"}); },
              d + "/flite.wav"};
    // The shipped voice, laid out by scripts/layout.sh, on the same text.
    Serie vraie{"voxcat, default voice", [=] { return lancer(voix, {voxcat, "texte.txt"}); }, voix + "/rendu1.wav",
                voix + "/tampon.dp"};
    Serie ddVox = plancher(vox, d), ddVraie = plancher(vraie, d);
    std::vector<Serie*> series = {&vox, &ddVox};
    if (!voix.empty()) {
        ecrire(voix + "/texte.txt", texte(0, 1, motsTexte));
        series.push_back(&vraie);
        series.push_back(&ddVraie);
    }
    const bool avecEspeak = existe("/usr/bin/espeak-ng"), avecFlite = existe("/usr/bin/flite");
    if (avecEspeak) series.push_back(&esp);
    if (avecFlite) series.push_back(&fli);
    entrelacer(series, tours);
    ddVox.audio = vox.audio;
    ddVraie.audio = vraie.audio;
    unlink((d + "/zero.bin").c_str());
    const long long octetsVox = taille(vox.sortie) + taille(vox.tampon);
    const long long octetsVraie = voix.empty() ? 0 : taille(vraie.sortie) + taille(vraie.tampon);
    // The targets against the floor are met on speech: the shipped voice when there is one.
    const Serie& cibleVox = voix.empty() ? vox : vraie;
    const Serie& cibleDd = voix.empty() ? ddVox : ddVraie;

    std::vector<Serie> croissance;
    for (long p : pairesCroissance)
        croissance.push_back({std::to_string(p), voxcatSur("texte-" + std::to_string(p) + ".txt"), d + "/rendu1.wav"});
    // Each size in its own block: removing a gigabyte output leaves the file
    // system work that the next run pays for, which would fall on 1x every time.
    for (auto& s : croissance) entrelacer({&s}, tours);

    std::vector<LigneEncodeur> encodeur;
    if (!wavadp.empty() && avecEspeak) encodeur = mesurerEncodeur(d, wavadp, "espeak-court.wav", tours);

    const Serie* pair = nullptr;
    for (const Serie* s : {avecEspeak ? &esp : nullptr, avecFlite ? &fli : nullptr})
        if (s && (!pair || s->parMur() > pair->parMur())) pair = s;
    long rssMax = std::max(vox.rss(), vraie.rss());
    for (auto& s : croissance) rssMax = std::max(rssMax, s.rss());

    std::printf("Text: %s words, %s bytes; units of %d pair codes (durations 2..12); %d runs each, interleaved, medians.\n",
                chiffre(motsTexte).c_str(), chiffre(static_cast<double>(texte(0, 1, motsTexte).size())).c_str(), codesParUnite,
                tours);
    if (!tableau) {
        auto cible = [](bool ok) { return ok ? "met" : "MISSED"; };
        std::printf("\n%-22s %10s %8s %8s %14s %14s\n", "", "audio s", "wall s", "CPU s", "audio-s/wall-s", "audio-s/CPU-s");
        for (const Serie* s : {&vox, &vraie, &esp, &fli})
            if (!s->mesures.empty())
                std::printf("%-22s %10s %8.3f %8.3f %14s %14s\n", s->nom.c_str(), chiffre(s->audio, 1).c_str(), s->mur(), s->cpu(),
                            chiffre(s->parMur()).c_str(), chiffre(s->parCpu()).c_str());
        for (const Serie* s : {&ddVox, &ddVraie})
            if (!s->mesures.empty())
                std::printf("%-22s %10s %8.3f %8.3f %14s %14s\n", ("floor for " + std::string(s == &ddVox ? "voxcat" : "default")).c_str(),
                            "", s->mur(), s->cpu(), "", "");
        std::printf("voxcat audio-s per wall-s: %s (target >= 2,000: %s)\n", chiffre(vox.parMur()).c_str(), cible(vox.parMur() >= 2000));
        std::printf("%s, audio-s per wall-s: %s (target >= 8,000: %s)\n", cibleVox.nom.c_str(), chiffre(cibleVox.parMur()).c_str(),
                    cible(cibleVox.parMur() >= 8000));
        std::printf("%s, wall time / dd writing the same %s bytes: %.2f (target <= 3: %s)\n", cibleVox.nom.c_str(),
                    chiffre(static_cast<double>(voix.empty() ? octetsVox : octetsVraie)).c_str(), cibleVox.mur() / cibleDd.mur(),
                    cible(cibleVox.mur() <= 3 * cibleDd.mur()));
        if (pair)
            std::printf("voxcat / better peer (%s): %.2fx per wall-s, %.2fx per CPU-s (target >= 1.5x: %s)\n", pair->nom.c_str(),
                        vox.parMur() / pair->parMur(), vox.parCpu() / pair->parCpu(), cible(vox.parMur() >= 1.5 * pair->parMur()));
        std::printf("\nGrowth    %10s %8s %8s %14s %10s %10s %12s\n", "pairs", "wall s", "CPU s", "audio-s/wall-s", "wall / 1x",
                    "CPU / 1x", "peak memory");
        const char* facteurs[] = {"1x", "10x", "100x"};
        for (std::size_t i = 0; i < croissance.size(); ++i) {
            const Serie& s = croissance[i];
            std::printf("%-9s %10s %8.3f %8.3f %14s %10.1f %10.1f %12s\n", facteurs[i], chiffre(std::stod(s.nom)).c_str(), s.mur(),
                        s.cpu(), chiffre(s.parMur()).c_str(), s.mur() / croissance[0].mur(), s.cpu() / croissance[0].cpu(),
                        mib(s.rss()).c_str());
        }
        std::printf("\nPeak memory of voxcat, any text: %s (target <= 4 MiB: %s)\n", mib(rssMax).c_str(),
                    rssMax ? cible(rssMax <= 4096) : "unmeasured");
    } else {
        std::printf("\n| Program, same text | audio s | wall s | audio-s per wall-s | CPU s | audio-s per CPU-s | voxcat is, per wall-s | per CPU-s | peak memory |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        for (const Serie* s : {&vox, &vraie, &esp, &fli})
            if (!s->mesures.empty())
                std::printf("| %s | %s | %.3f | %s | %.3f | %s | %s | %s | %s |\n", s->nom.c_str(), chiffre(s->audio, 1).c_str(), s->mur(),
                            chiffre(s->parMur()).c_str(), s->cpu(), chiffre(s->parCpu()).c_str(),
                            s == &vox ? "1" : s == &vraie ? "" : (chiffre(vox.parMur() / s->parMur(), 2) + "x").c_str(),
                            s == &vox ? "1" : s == &vraie ? "" : (chiffre(vox.parCpu() / s->parCpu(), 2) + "x").c_str(),
                            mib(s->rss()).c_str());
        // The floors: the same bytes from /dev/zero, the ratio that of the voxcat row above each.
        for (auto [v, plancherV, octets] : {std::tuple{&vox, &ddVox, octetsVox}, std::tuple{&vraie, &ddVraie, octetsVraie}})
            if (!plancherV->mesures.empty())
                std::printf("| floor: `dd bs=64K` of the same %s bytes as %s | %s | %.3f | %s | %.3f | %s | %sx | %sx | %s |\n",
                            chiffre(static_cast<double>(octets)).c_str(), v == &vox ? "voxcat" : "the default voice",
                            chiffre(plancherV->audio, 1).c_str(), plancherV->mur(), chiffre(plancherV->parMur()).c_str(),
                            plancherV->cpu(), chiffre(plancherV->parCpu()).c_str(),
                            chiffre(v->parMur() / plancherV->parMur(), 2).c_str(),
                            chiffre(v->parCpu() / plancherV->parCpu(), 2).c_str(), mib(plancherV->rss()).c_str());
        std::printf("\n| voxcat, growth | letter pairs | audio s | wall s | wall / 1x | CPU s | CPU / 1x | audio-s per wall-s | peak memory |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        const char* facteurs[] = {"1x", "10x", "100x"};
        for (std::size_t i = 0; i < croissance.size(); ++i) {
            const Serie& s = croissance[i];
            std::printf("| %s | %s | %s | %.3f | %.1f | %.3f | %.1f | %s | %s |\n", facteurs[i], chiffre(std::stod(s.nom)).c_str(),
                        chiffre(s.audio, 1).c_str(), s.mur(), s.mur() / croissance[0].mur(), s.cpu(), s.cpu() / croissance[0].cpu(),
                        chiffre(s.parMur()).c_str(), mib(s.rss()).c_str());
        }
        if (wavadp.empty()) {
            std::printf("\nwav-a-dp: not built, rows skipped.\n");
        } else if (encodeur.empty()) {
            std::printf("\nwav-a-dp: no recording to encode (espeak-ng missing), rows skipped.\n");
        } else {
            std::printf("\n| wav-a-dp on %.2f s of espeak-ng speech (\"%s\") | SNR dB | unit file bytes per second | encoding speed, x real time |\n",
                        duree(d + "/espeak-court.wav"), phraseEncodeur);
            std::printf("|---|---:|---:|---:|\n");
            for (auto& l : encodeur)
                std::printf("| %s | %s | %s | %s |\n", l.reglage.c_str(), l.snr.c_str(), l.octetsParSeconde.c_str(),
                            chiffre(l.tempsReel, 1).c_str());
        }
    }

    nettoyer();
    return 0;
}

namespace {

std::vector<LigneEncodeur> mesurerEncodeur(const std::string& d, const std::string& wavadp, const std::string& enregistrement,
                                           int tours) {
    lancer(d, {"espeak-ng", "-w", enregistrement, phraseEncodeur});
    const double secondes = duree(d + "/" + enregistrement);
    std::vector<LigneEncodeur> lignes;
    const int defaut = static_cast<int>(voxcat::ReglagesEncodeur{}.qualite);
    for (int q : {0, defaut, 10, 15, 20}) {
        LigneEncodeur l;
        l.reglage = "-q " + std::to_string(q) + (q == defaut ? " (default)" : "");
        const std::string unite = "q" + std::to_string(q) + ".dp", compte = d + "/wav-a-dp.txt";
        std::vector<double> murs;
        for (int t = 0; t < std::min(tours, 3); ++t)
            murs.push_back(lancer(d, {wavadp, "-q", std::to_string(q), enregistrement, unite}, compte).mur);
        l.tempsReel = secondes / mediane(murs);
        // Its own line: "NAME: S s, N octets, R octets/s, SNR X dB".
        std::ifstream f(compte);
        std::string ligne;
        std::getline(f, ligne);
        const std::size_t snr = ligne.find("SNR ");
        if (snr == std::string::npos) mourir("wav-a-dp said: " + ligne);
        l.snr = ligne.substr(snr + 4, ligne.find(' ', snr + 4) - snr - 4);
        struct stat st;
        if (stat((d + "/" + unite).c_str(), &st) != 0) mourir("wav-a-dp left no " + unite);
        l.octetsParSeconde = chiffre(st.st_size / secondes);
        lignes.push_back(l);
    }
    return lignes;
}

}  // namespace
