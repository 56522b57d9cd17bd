// SPDX-License-Identifier: GPL-3.0-or-later
// Every program that writes a file writes it one way: a regular file whole or not at all, a FIFO or a
// device in place, never over its own input, a full disk named as such, nothing left by a signal;
// and every reader bounds what it reads. Each case is a shell line as a user would type it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;

const std::string voixNaturelle = std::string(VOXCAT_SOURCE_DIR) + "/voix/naturelle";

std::string q(const std::string& s) { return "'" + s + "'"; }

// The programs by the names the shell lines use, a private TMPDIR, the voice.
std::string environnement(const Dossier& tmp) {
    return "export VOXCAT=" + q(VOXCAT_BIN) + " DP_A_WAV=" + q(DP_A_WAV_BIN) + " WAV_A_DP=" + q(WAV_A_DP_BIN) +
           " DP_A_DPA=" + q(DP_A_DPA_BIN) + " DPA_A_DP=" + q(DPA_A_DP_BIN) + " DIRE=" + q(DIRE_BIN) + " EPELER=" + q(EPELER_BIN) +
           " CONSTRUIRE_VOIX=" + q(CONSTRUIRE_VOIX_BIN) + " VOXCAT_VOIX=" + q(voixNaturelle) +
           " TMPDIR=" + q(tmp.chemin().string()) + " T=" + q(tmp.chemin().string()) + "; ";
}

essai::Resultat sh(const std::string& ligne, const Dossier& d, const Dossier& tmp) {
    return essai::lancer("/bin/bash", {"-c", environnement(tmp) + ligne}, d.chemin());
}

std::size_t entrees(const fs::path& d) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string unite() {
    // Four pairs: rise, fall, rise, rest.
    return essai::octets({0xC0, 0x0C, 0x40, 0x14, 0xA0, 0x30, 0x80, 0x10});
}

// A program that writes one file, and how a shell line runs it: $SORTIE is
// the output's name; its messages, whatever stream they go to, end on
// standard error.
struct Programme {
    const char* nom;
    std::string sortie;  // the output's usual name
    std::string entree;  // a file it reads that the output could be named after, or empty
    std::string ligne;
    bool son;            // a sound libsndfile reads
    void (*preparer)(const Dossier&);
};

const std::vector<Programme>& programmes() {
    static const std::vector<Programme> p = {
        {"voxcat", "rendu1.wav", "",
         "\"$VOXCAT\" vocal.txt > \"$T/trace\"; s=$?; grep -v '^lettre\\|^passemoi' \"$T/trace\" >&2; exit $s", true,
         [](const Dossier& d) {
             d.ecrire("ab.dp", unite());
             d.ecrire("vocal.txt", "abab");
             d.ecrire("tampon.dp", "an earlier run's");
         }},
        {"dp-a-wav", "son.wav", "in.dp", "\"$DP_A_WAV\" in.dp \"$SORTIE\"", true,
         [](const Dossier& d) { d.ecrire("in.dp", unite()); }},
        {"wav-a-dp", "u.dp", "in.wav", "\"$WAV_A_DP\" -q 0 in.wav \"$SORTIE\" > /dev/null", false,
         [](const Dossier& d) {
             std::vector<double> x(2205);
             for (std::size_t i = 0; i < x.size(); ++i) x[i] = 8000 * std::sin(2 * M_PI * 220 * i / 44100.0);
             essai::ecrireSon(d / "in.wav", x);
         }},
        {"dp-a-dpa", "patron.dpa", "", "\"$DP_A_DPA\"", false, [](const Dossier& d) { d.ecrire("patron.dp", unite()); }},
        {"dpa-a-dp", "patron.dp", "", "\"$DPA_A_DP\"", false,
         [](const Dossier& d) { d.ecrire("patron.dpa", "192 12\n64 20\n"); }},
        {"dire (WAV)", "d.wav", "t.txt", "\"$DIRE\" t.txt --format wav -o \"$SORTIE\"", true,
         [](const Dossier& d) { d.ecrire("t.txt", "Bonjour."); }},
        {"dire (MP3)", "d.mp3", "t.txt", "\"$DIRE\" t.txt --format mp3 -o \"$SORTIE\"", true,
         [](const Dossier& d) { d.ecrire("t.txt", "Bonjour."); }},
    };
    return p;
}

std::string avec(const Programme& p, const std::string& sortie) {
    return "export SORTIE=" + q(sortie) + "; " + p.ligne;
}

const std::string ancien = "what the output held before";

// A regular file is replaced whole, its mode kept, nothing left beside it.
TEST(ecritures, fichier_ordinaire_remplace_entier) {
    for (const auto& p : programmes()) {
        Dossier d, tmp;
        p.preparer(d);
        d.ecrire(p.sortie, ancien);
        fs::permissions(d / p.sortie, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::size_t avant = entrees(d.chemin());
        const auto r = sh(avec(p, p.sortie), d, tmp);
        EXPECT_EQ(r.statut, 0) << p.nom << ": " << r.erreurs;
        EXPECT_NE(d.lire(p.sortie), ancien) << p.nom;
        EXPECT_FALSE(d.lire(p.sortie).empty()) << p.nom;
        if (p.son) {
            EXPECT_TRUE(essai::lireSon(d / p.sortie).lu) << p.nom;
        }
        EXPECT_EQ(fs::status(d / p.sortie).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << p.nom;
        EXPECT_EQ(entrees(d.chemin()), avant) << p.nom << ": nothing left beside the output";
    }
}

// A FIFO stays a FIFO and its reader gets the bytes of a file; a device
// through a link is written where it is, the link left as it was; a full
// device is named with its reason.
TEST(ecritures, tube_nomme_et_peripheriques_en_place) {
    for (const auto& p : programmes()) {
        Dossier d, tmp;
        p.preparer(d);
        ASSERT_EQ(sh(avec(p, p.sortie), d, tmp).statut, 0) << p.nom;
        const std::string fichier = d.lire(p.sortie);
        fs::remove(d / p.sortie);

        const auto r = sh("export SORTIE=" + q(p.sortie) + "; mkfifo \"$SORTIE\"; cat \"$SORTIE\" > \"$T/recu\" & " +
                              p.ligne + "; s=$?; wait; exit $s",
                          d, tmp);
        EXPECT_EQ(r.statut, 0) << p.nom << ": " << r.erreurs;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d / p.sortie))) << p.nom;
        const std::string recu = lire(tmp / "recu");
        if (std::string(p.nom) == "dire (MP3)") {
            EXPECT_GT(recu.size(), 1000u) << p.nom;
        } else if (std::string(p.nom) == "dire (WAV)") {
            // Its length unknown when it starts, a stream's header says the longest a WAV can.
            ASSERT_EQ(recu.size(), fichier.size()) << p.nom;
            EXPECT_TRUE(recu.substr(44) == fichier.substr(44)) << p.nom;
        } else {
            EXPECT_TRUE(recu == fichier) << p.nom << ": " << recu.size() << " bytes, a file has " << fichier.size();
        }
        fs::remove(d / p.sortie);

        for (const char* peripherique : {"/dev/null", "/dev/full"}) {
            fs::create_symlink(peripherique, d / p.sortie);
            const auto e = sh(avec(p, p.sortie), d, tmp);
            const bool plein = peripherique == std::string("/dev/full");
            EXPECT_EQ(e.statut, plein ? 1 : 0) << p.nom << " " << peripherique << ": " << e.erreurs;
            if (plein) {
                EXPECT_NE(e.erreurs.find("Ce fichier ne va pas " + p.sortie + ": No space left on device"),
                          std::string::npos)
                    << p.nom << ": " << e.erreurs;
            }
            EXPECT_TRUE(fs::is_symlink(d / p.sortie)) << p.nom << " " << peripherique;
            EXPECT_EQ(fs::read_symlink(d / p.sortie), peripherique) << p.nom;
            fs::remove(d / p.sortie);
        }
    }
}

// An output that is the program's own input, by its name or through a link, is refused, the input untouched.
TEST(ecritures, sa_propre_entree_refusee) {
    for (const auto& p : programmes()) {
        if (p.entree.empty()) continue;
        for (const bool lien : {false, true}) {
            Dossier d, tmp;
            p.preparer(d);
            const std::string entree = d.lire(p.entree);
            std::string sortie = p.entree;
            if (lien) {
                sortie = "lien" + fs::path(p.sortie).extension().string();
                fs::create_symlink(p.entree, d / sortie);
            }
            const auto r = sh(avec(p, sortie), d, tmp);
            EXPECT_EQ(r.statut, 1) << p.nom << (lien ? " through a link" : "");
            EXPECT_NE(r.erreurs.find("Ce fichier ne va pas " + sortie + ": c'est le"), std::string::npos)
                << p.nom << ": " << r.erreurs;
            EXPECT_EQ(d.lire(p.entree), entree) << p.nom;
        }
    }
}

// voxcat's outputs have fixed names: one made a link to what it reads (its
// text, a unit, the buffer it renders) is refused, what it leads to untouched.
TEST(ecritures, voxcat_ne_remplace_rien_de_ce_qu_il_lit) {
    const Programme& voxcat = programmes().front();
    const struct {
        const char* sortie;
        const char* cible;
    } cas[] = {{"rendu1.wav", "vocal.txt"}, {"rendu1.wav", "ab.dp"}, {"rendu1.wav", "tampon.dp"},
               {"tampon.dp", "vocal.txt"},  {"tampon.dp", "ab.dp"}};
    for (const auto& c : cas) {
        Dossier d, tmp;
        voxcat.preparer(d);
        fs::remove(d / c.sortie);
        const std::string avant = d.lire(c.cible);
        fs::create_symlink(c.cible, d / c.sortie);
        const auto r = sh(voxcat.ligne, d, tmp);
        EXPECT_EQ(r.statut, 1) << c.sortie << " -> " << c.cible << ": " << r.erreurs;
        EXPECT_NE(r.erreurs.find(std::string("Ce fichier ne va pas ") + c.sortie + ": c'est "), std::string::npos)
            << c.sortie << " -> " << c.cible << ": " << r.erreurs;
        if (c.cible == std::string("tampon.dp")) {
            EXPECT_EQ(d.lire(c.cible).substr(0, 4), essai::octets({0x80, 0x02, 0xC0, 0x0C})) << "the buffer, not a WAV";
        } else {
            EXPECT_EQ(d.lire(c.cible), avant) << c.sortie << " -> " << c.cible;
        }
        EXPECT_TRUE(fs::is_symlink(d / c.sortie)) << c.sortie;
    }
}

// A link that leads nowhere but to itself is an output that fails, not one replaced.
TEST(ecritures, boucle_de_liens_refusee) {
    for (const auto& p : programmes()) {
        Dossier d, tmp;
        p.preparer(d);
        fs::create_symlink("boucle2", d / p.sortie);
        fs::create_symlink(p.sortie, d / "boucle2");
        const auto r = sh(avec(p, p.sortie), d, tmp);
        EXPECT_EQ(r.statut, 1) << p.nom;
        EXPECT_NE(r.erreurs.find("Too many levels of symbolic links"), std::string::npos) << p.nom << ": " << r.erreurs;
        EXPECT_TRUE(fs::is_symlink(d / p.sortie)) << p.nom;
    }
}

// Standard output by any of its names is the shell's descriptor itself: >>
// keeps appending, as with -o -, and a link to /proc/self/fd/1 stays a link.
TEST(ecritures, sortie_standard_par_ses_noms) {
    Dossier d, tmp;
    d.ecrire("t.txt", "Bonjour.");
    d.ecrire("in.dp", unite());
    ASSERT_EQ(sh("\"$DIRE\" t.txt -o - > seul.wav", d, tmp).statut, 0);
    const std::string seul = d.lire("seul.wav");
    for (const char* nom : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        d.ecrire("f.wav", ancien);
        const auto r = sh(std::string("\"$DIRE\" t.txt --format wav -o ") + nom + " >> f.wav", d, tmp);
        EXPECT_EQ(r.statut, 0) << nom << ": " << r.erreurs;
        // Appended where it cannot be gone back over, the header says the longest a WAV can.
        const std::string f = d.lire("f.wav");
        EXPECT_EQ(f.size(), ancien.size() + seul.size()) << nom;
        EXPECT_TRUE(f.compare(0, ancien.size(), ancien) == 0 && f.substr(ancien.size() + 44) == seul.substr(44)) << nom;
    }
    fs::create_symlink("/proc/self/fd/1", d / "lien.wav");
    const auto r = sh("\"$DP_A_WAV\" in.dp lien.wav > son.wav && \"$DP_A_WAV\" in.dp direct.wav", d, tmp);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(fs::is_symlink(d / "lien.wav"));
    EXPECT_TRUE(d.lire("son.wav") == d.lire("direct.wav"));
}

// A reader of a pipe that goes away ends every format as it ends WAV: by
// SIGPIPE, not status 0 (MP3's encoder did not look at its writes).
TEST(ecritures, lecteur_parti_en_mp3_comme_en_wav) {
    Dossier d, tmp;
    std::string texte;
    for (int i = 0; i < 20; ++i) texte += "Il fait beau ce matin et nous partons vers la mer. ";
    d.ecrire("t.txt", texte);
    for (const char* format : {"wav", "mp3", "flac", "ogg"}) {
        const auto r = sh(std::string("\"$DIRE\" t.txt --format ") + format +
                              " -o - | head -c 100 > /dev/null; exit ${PIPESTATUS[0]}",
                          d, tmp);
        EXPECT_EQ(r.statut, 128 + SIGPIPE) << format << ": " << r.erreurs;
    }
}

// A text in UTF-16 or UTF-32 with its mark says what the same text in UTF-8
// says; one that is not what its mark says is refused, not spoken as bytes.
TEST(ecritures, textes_utf16_et_utf32) {
    Dossier d, tmp;
    ASSERT_EQ(sh("printf 'Bonjour à tous.' > u8.txt && \"$DIRE\" u8.txt -o u8.wav", d, tmp).statut, 0);
    for (const char* codage : {"UTF-16", "UTF-16BE", "UTF-32", "UTF-16LE"}) {
        // iconv's UTF-16 and UTF-32 put their mark; big-endian UTF-16 is given it here, UTF-16LE none.
        const std::string marque = codage == std::string("UTF-16BE") ? "printf '\\xfe\\xff'; " : "";
        const auto r = sh("(" + marque + "printf 'Bonjour à tous.' | iconv -f UTF-8 -t " + codage +
                              ") > t.txt && \"$DIRE\" t.txt -o t.wav",
                          d, tmp);
        EXPECT_EQ(r.statut, 0) << codage << ": " << r.erreurs;
        EXPECT_TRUE(d.lire("t.wav") == d.lire("u8.wav")) << codage;
    }
    const auto faux = sh("printf '\\xff\\xfe\\x00\\xd8a\\x00' | \"$DIRE\" -o faux.wav", d, tmp);
    EXPECT_EQ(faux.statut, 1);
    EXPECT_NE(faux.erreurs.find("Ce fichier ne va pas -: Invalid or incomplete multibyte"), std::string::npos)
        << faux.erreurs;
    EXPECT_FALSE(d.existe("faux.wav"));
}

// Whether the tests may mount a file system of their own (a user namespace).
bool montagePossible() {
    return std::system("unshare -rm true > /dev/null 2>&1") == 0;
}

// A disk really full (a 256 KiB tmpfs, filled): the output keeps what it
// held, the reason is told, nothing is left. For voxcat it is "tampon.dp",
// its first file, that cannot be written.
TEST(ecritures, disque_plein) {
    if (!montagePossible()) GTEST_SKIP() << "no user namespace to mount a small tmpfs in";
    for (const auto& p : programmes()) {
        Dossier d, tmp;
        p.preparer(d);
        const std::string ligne =
            "mkdir petit && mount -t tmpfs -o size=256k tmpfs petit && for f in *; do [ \"$f\" = petit ] || cp -a \"$f\" "
            "petit/; done && cd petit && echo -n '" + ancien + "' > \"$SORTIE\" && n=$(ls | wc -l) && "
            "(head -c 1M /dev/zero > plein) 2> /dev/null; (" + p.ligne +
            "); s=$?; echo \"statut=$s entrees=$(ls | wc -l)/$((n + 1)) sortie=$(cat \"$SORTIE\")\"";
        const auto r = essai::lancer("/usr/bin/unshare",
                                     {"-rm", "/bin/bash", "-c", environnement(tmp) + "export SORTIE=" + q(p.sortie) + "; " + ligne},
                                     d.chemin());
        EXPECT_NE(r.sortie.find("statut=1 "), std::string::npos) << p.nom << ": " << r.sortie << r.erreurs;
        EXPECT_NE(r.sortie.find("sortie=" + ancien), std::string::npos) << p.nom << ": " << r.sortie;
        const std::string n = r.sortie.substr(r.sortie.find("entrees=") + 8);
        EXPECT_EQ(n.substr(0, n.find('/')), n.substr(n.find('/') + 1, n.find(' ') - n.find('/') - 1))
            << p.nom << ": nothing left: " << r.sortie;
        EXPECT_NE(r.erreurs.find("No space left on device"), std::string::npos) << p.nom << ": " << r.erreurs;
    }
}

// The processes' open file that lies in dossier and has no name: an output being written.
bool ecritSansNom(pid_t pid, const fs::path& dossier) {
    std::error_code e;
    for (const auto& f : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e)) {
        const std::string cible = fs::read_symlink(f.path(), e).string();
        if (cible.rfind(dossier.string() + "/", 0) == 0 && cible.find("(deleted)") != std::string::npos) return true;
    }
    return false;
}

// A signal that ends the program while it writes its output leaves the
// output as it was and nothing beside it; the program ends by that signal.
TEST(ecritures, signal_en_pleine_ecriture) {
    // Outputs that take a while to write: a unit of 131,072 pairs of 254
    // samples (66 MB of sound), and a long text.
    const std::string paire = essai::octets({0xC0, 0xFE, 0x40, 0xFE});
    std::string grande;
    for (int i = 0; i < 65536; ++i) grande += paire;
    std::string texte;
    for (int i = 0; i < 40; ++i) texte += "Il fait beau ce matin et nous partons tous ensemble vers la mer. ";
    const struct {
        const char* nom;
        std::string sortie;
        std::vector<std::string> arguments;
    } cas[] = {
        {"voxcat", "rendu1.wav", {VOXCAT_BIN, "vocal.txt"}},
        {"dp-a-wav", "son.wav", {DP_A_WAV_BIN, "ab.dp", "son.wav"}},
        {"dire", "d.wav", {DIRE_BIN, "-v", voixNaturelle, "t.txt", "-o", "d.wav"}},
    };
    for (const auto& c : cas) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            Dossier d;
            d.ecrire("ab.dp", grande);
            d.ecrire("vocal.txt", "ab");
            d.ecrire("t.txt", texte);
            d.ecrire(c.sortie, ancien);
            d.ecrire("tampon.dp", "an earlier run's");
            const std::size_t avant = entrees(d.chemin());
            essai::EnFond f("/usr/bin/env", c.arguments, d.chemin());
            bool vu = false;
            // voxcat's moment is its sound, once "tampon.dp" is whole.
            const auto pret = [&] {
                std::error_code e;
                return c.sortie != "rendu1.wav" || fs::file_size(d / "tampon.dp", e) == 2 + grande.size();
            };
            for (int k = 0; k < 20000 && !vu && f.attendreFin(0) == -1; ++k) {
                vu = pret() && ecritSansNom(f.pid(), d.chemin());
                if (!vu) std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            ASSERT_TRUE(vu) << c.nom << ": its output was never seen open";
            kill(f.pid(), signal);
            const int statut = f.attendreFin(30);
            EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == signal) << c.nom << " " << strsignal(signal);
            EXPECT_EQ(d.lire(c.sortie), ancien) << c.nom << " " << strsignal(signal);
            EXPECT_EQ(entrees(d.chemin()), avant) << c.nom << ": nothing left";
        }
    }
}

// construire-voix into an existing voice: replaced whole, nothing of the
// old build kept (its database, its marks), its other files carried over;
// a signal while the new voice is written leaves the old one as it was.
TEST(ecritures, construire_voix_remplace_la_voix_entiere) {
    Dossier d, tmp;
    d.ecrire("sons.txt", "ab a b\nespace _10\n");
    fs::create_directory(d / "v");
    const std::map<std::string, std::string> ancienne = {
        {"espace.dp", "old"}, {"zz.dp", "old"}, {"base.index", "old"}, {"base.sons", "old"}, {"marques.txt", "old"},
        {"LICENCE", "the voice's licence"}};
    for (const auto& [nom, octets] : ancienne) d.ecrire("v/" + nom, octets);
    const auto r = sh("\"$CONSTRUIRE_VOIX\" --partielle sons.txt v > /dev/null", d, tmp);
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    std::set<std::string> noms;
    for (const auto& e : fs::directory_iterator(d / "v")) noms.insert(e.path().filename().string());
    EXPECT_EQ(noms, (std::set<std::string>{"ab.dp", "espace.dp", "LICENCE"}));
    EXPECT_EQ(d.lire("v/LICENCE"), "the voice's licence");
    EXPECT_EQ(entrees(d.chemin()), 2u) << "nothing left beside the voice";

    // A directory that is not a voice is not replaced.
    fs::create_directory(d / "documents");
    d.ecrire("documents/lettre.txt", "Madame,");
    const auto refus = sh("\"$CONSTRUIRE_VOIX\" --partielle sons.txt documents", d, tmp);
    EXPECT_EQ(refus.statut, 1);
    EXPECT_NE(refus.erreurs.find("pas une voix"), std::string::npos) << refus.erreurs;
    EXPECT_EQ(d.lire("documents/lettre.txt"), "Madame,");

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        Dossier e;
        e.ecrire("sons.txt", "ab a b\nespace _10\n");
        fs::create_directory(e / "v");
        for (const auto& [nom, octets] : ancienne) e.ecrire("v/" + nom, octets);
        fs::path neuf;
        std::string erreur;
        auto f = essai::surprendre(CONSTRUIRE_VOIX_BIN, {"--partielle", "sons.txt", "v"}, e.chemin(), false, nullptr,
                                   e / "v", ancienne, neuf, erreur);
        ASSERT_TRUE(f) << erreur;
        kill(f->pid(), signal);
        kill(-f->pid(), SIGCONT);
        const int statut = f->attendreFin(30);
        EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == signal) << strsignal(signal);
        for (const auto& [nom, octets] : ancienne) EXPECT_EQ(e.lire("v/" + nom), octets) << strsignal(signal);
        EXPECT_EQ(entrees(e.chemin()), 2u) << strsignal(signal) << ": the new voice is gone";
    }
}

// Every reader bounds what it reads: a unit that is a FIFO with no writer, a
// device, a sparse file of 64 GB or a file over 1 MiB is refused at once
// with the message of a unit that cannot be read, by voxcat and by the
// tools that read units; wav-a-dp refuses a 2-hour recording (a sparse file
// whose header says so) before decoding it.
TEST(ecritures, lectures_bornees) {
    const struct {
        const char* quoi;
        const char* preparer;  // makes X, the file read
    } fichiers[] = {
        {"a FIFO", "mkfifo X"},
        {"a link to /dev/zero", "ln -s /dev/zero X"},
        {"a sparse 64 GB file", "truncate -s 64G X"},
        {"one byte past 1 MiB", "head -c 1048577 /dev/zero > X"},
    };
    const struct {
        const char* nom;
        const char* x;      // the name X stands for
        const char* ligne;  // the program, its messages on standard error
        const char* message;
    } lecteurs[] = {
        {"voxcat", "ab.dp", "echo ab > vocal.txt; \"$VOXCAT\" vocal.txt | grep -v -e ^lettre -e ^passemoi >&2; exit ${PIPESTATUS[0]}",
         "Ce fichier ne va pas ab.dp\n"},
        {"dp-a-wav", "ab.dp", "\"$DP_A_WAV\" ab.dp son.wav", "Ce fichier ne va pas ab.dp: "},
        {"dp-a-dpa", "patron.dp", "\"$DP_A_DPA\"", "Ce fichier ne va pas patron.dp: "},
    };
    for (const auto& l : lecteurs)
        for (const auto& f : fichiers) {
            Dossier d, tmp;
            const std::string preparer = std::string(f.preparer).replace(std::string(f.preparer).rfind('X'), 1, l.x);
            const auto debut = std::chrono::steady_clock::now();
            const auto r = sh(preparer + "; timeout 20 bash -c " + q(l.ligne), d, tmp);
            const double secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            EXPECT_EQ(r.statut, 1) << l.nom << ", " << f.quoi << ": " << r.erreurs;
            EXPECT_NE(r.erreurs.find(l.message), std::string::npos) << l.nom << ", " << f.quoi << ": " << r.erreurs;
            EXPECT_LT(secondes, 10) << l.nom << ", " << f.quoi;
            EXPECT_FALSE(d.existe("son.wav") || d.existe("patron.dpa") || d.existe("rendu1.wav")) << l.nom;
        }

    // A WAV header for 2 hours of 44.1 kHz 16-bit mono, the rest of the file sparse.
    Dossier d, tmp;
    const std::uint32_t donnees = 2u * 3600 * 44100 * 2;
    unsigned char tete[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    for (int k = 0; k < 4; ++k) {
        tete[4 + k] = static_cast<unsigned char>((donnees + 36) >> (8 * k));
        tete[40 + k] = static_cast<unsigned char>(donnees >> (8 * k));
    }
    d.ecrire("long.wav", std::string(reinterpret_cast<char*>(tete), sizeof tete));
    fs::resize_file(d / "long.wav", 44 + std::uintmax_t{donnees});
    const auto r = sh("\"$WAV_A_DP\" long.wav u.dp", d, tmp);
    EXPECT_EQ(r.statut, 1) << r.erreurs;
    EXPECT_NE(r.erreurs.find("Ce fichier ne va pas long.wav: 7200 s d'enregistrement"), std::string::npos) << r.erreurs;
    EXPECT_FALSE(d.existe("u.dp"));
    const auto fifo = sh("mkfifo f.wav; timeout 20 \"$WAV_A_DP\" f.wav u.dp", d, tmp);
    EXPECT_EQ(fifo.statut, 1);
    EXPECT_NE(fifo.erreurs.find("Ce fichier ne va pas f.wav: pas un fichier ordinaire"), std::string::npos) << fifo.erreurs;

    // A text without end is refused past 64 MiB, not read until the memory is gone.
    for (const char* ligne : {"timeout 20 \"$DIRE\" -f /dev/zero -o t.wav", "yes | timeout 20 \"$DIRE\" -o t.wav",
                              "timeout 20 \"$EPELER\" /dev/zero > /dev/null"}) {
        const auto sans = sh(ligne, d, tmp);
        EXPECT_EQ(sans.statut, 1) << ligne << ": " << sans.erreurs;
        EXPECT_NE(sans.erreurs.find("File too large"), std::string::npos) << ligne << ": " << sans.erreurs;
        EXPECT_FALSE(d.existe("t.wav")) << ligne;
    }
}

}  // namespace
