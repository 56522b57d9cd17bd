// SPDX-License-Identifier: GPL-3.0-or-later
// Where dire's speech goes: each format read back by libsndfile, standard output as a stream, pipes,
// FIFOs and devices written in place, bad outputs and its own input refused, bounded memory.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "outils_test.h"
#include "sortie.h"

namespace {

namespace fs = std::filesystem;
using essai::Dossier;

// Both sh, through VOXCAT_VOIX, and the child forked by hand below, through -v, take this voice,
// so no result hangs on the default one.
const std::string voix = std::string(VOXCAT_SOURCE_DIR) + "/voix/naturelle";
const std::string phrase = "Bonjour à tous. Il fait beau ce matin, non ? Oui !\n";

// Single quotes keep spaces and dollar signs in a path from the shell; the path itself must hold
// no single quote.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// A shell line run in d, the voice and a private TMPDIR set.
essai::Resultat sh(const std::string& commande, const Dossier& d, const Dossier& tmp) {
    // The exports come first, so they reach each program of a pipeline and not just the first one.
    // It is bash because one command needs pipefail; without that option the status given back is
    // that of the last program in the pipe.
    return essai::lancer("/bin/bash",
                         {"-c", "export VOXCAT_VOIX=" + q(voix) + " TMPDIR=" + q(tmp.chemin()) + "; " + commande},
                         d.chemin());
}

// Counts the direct entries of d, links and folders included, without going down into them. Tests
// compare it with the names they made themselves, so a temporary file left under any name shows
// up.
int fichiers(const fs::path& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

// Repeats the whole of phrases.txt until there are at least octets bytes, so the text ends on a
// full copy and may be longer than asked, by less than one copy. The file must not be empty, since
// each turn counts on it to make t grow.
std::string texteLong(std::size_t octets) {
    std::ifstream f(std::string(VOXCAT_SOURCE_DIR) + "/bench/phrases.txt");
    const std::string phrases((std::istreambuf_iterator<char>(f)), {});
    std::string t;
    while (t.size() < octets) t += phrases;
    return t;
}

// A sound as libsndfile reads it to its end: an MP3 that went through a
// pipe has no length in its header, only an estimate.
essai::Son lireJusquauBout(const fs::path& fichier) {
    essai::Son s;
    // libsndfile wants format at zero when it opens a file for reading, so the structure is
    // cleared first.
    SF_INFO info{};
    SNDFILE* f = sf_open(fichier.c_str(), SFM_READ, &info);
    if (!f) return s;
    s.format = info.format;
    s.frequence = info.samplerate;
    s.canaux = info.channels;
    std::vector<std::int16_t> bloc(4096 * std::max(1, info.channels));
    sf_count_t k;
    while ((k = sf_readf_short(f, bloc.data(), 4096)) > 0) {
        // k counts frames, not samples: 100 frames of a stereo file would be 200 values in bloc.
        // Only that part is copied, as the last read seldom fills the block.
        s.echantillons.insert(s.echantillons.end(), bloc.begin(), bloc.begin() + k * info.channels);
        s.trames += k;
    }
    // A read gives 0 at the end of the sound and on an error alike; only sf_error tells them
    // apart, and it must be asked before the handle is closed.
    s.lu = sf_error(f) == SF_ERR_NO_ERROR;
    sf_close(f);
    return s;
}

TEST(dire_sorties, chaque_format_relu_par_libsndfile) {
    Dossier d, tmp;
    d.ecrire("t.txt", phrase);
    ASSERT_EQ(sh("'" DIRE_BIN "' t.txt -o ref.wav", d, tmp).statut, 0);
    const essai::Son ref = essai::lireSon(d / "ref.wav");
    ASSERT_GT(ref.trames, 44100);
    const struct {
        const char* commande;
        const char* fichier;
        int format, frequence;
        double ecart;  // frames either way: a lossy coder's delay and padding
    } cas[] = {
        {"t.txt -o out.flac", "out.flac", SF_FORMAT_FLAC, 44100, 0},
        {"t.txt -o OUT.FLAC", "OUT.FLAC", SF_FORMAT_FLAC, 44100, 0},
        {"t.txt -o out.ogg", "out.ogg", SF_FORMAT_OGG, 44100, 0},
        {"t.txt -o out.opus", "out.opus", SF_FORMAT_OGG, 48000, 2000},
        {"t.txt -o out.mp3", "out.mp3", SF_FORMAT_MPEG, 44100, 2500},
        {"--format flac -o - t.txt > out.son", "out.son", SF_FORMAT_FLAC, 44100, 0},
        {"--format mp3 -o - t.txt | cat > out.son", "out.son", SF_FORMAT_MPEG, 44100, 2500},
        {"--format ogg < t.txt -o - | cat > out.son", "out.son", SF_FORMAT_OGG, 44100, 0},
        {"--format wav -o out.nom t.txt", "out.nom", SF_FORMAT_WAV, 44100, 0},
    };
    for (const auto& c : cas) {
        fs::remove(d / c.fichier);
        const auto r = sh("'" DIRE_BIN "' " + std::string(c.commande), d, tmp);
        EXPECT_EQ(r.statut, 0) << c.commande << r.erreurs;
        EXPECT_EQ(r.erreurs, "") << c.commande;
        const essai::Son s = lireJusquauBout(d / c.fichier);
        ASSERT_TRUE(s.lu) << c.commande;
        EXPECT_EQ(s.format & SF_FORMAT_TYPEMASK, c.format) << c.commande;
        EXPECT_EQ(s.frequence, c.frequence) << c.commande;
        EXPECT_EQ(s.canaux, 1) << c.commande;
        EXPECT_NEAR(static_cast<double>(s.trames), ref.trames * (c.frequence / 44100.0), c.ecart) << c.commande;
        if (c.format == SF_FORMAT_FLAC || c.format == SF_FORMAT_WAV) {
            EXPECT_TRUE(s.echantillons == ref.echantillons) << c.commande << ": lossless, the very samples";
        }
        EXPECT_EQ(fichiers(tmp.chemin()), 0);
    }
}

TEST(dire_sorties, la_sortie_standard_est_un_flux) {
    // Through a pipe the length is not known: the header says the longest a
    // WAV can, and the samples are those of the file. The first bytes come
    // while the rest is still being said.
    Dossier d, tmp;
    d.ecrire("t.txt", phrase);
    ASSERT_EQ(sh("'" DIRE_BIN "' t.txt -o ref.wav", d, tmp).statut, 0);
    ASSERT_EQ(sh("'" DIRE_BIN "' t.txt -o - | cat > flux.wav", d, tmp).statut, 0);
    const std::string ref = d.lire("ref.wav"), flux = d.lire("flux.wav");
    // An ASSERT, because the substr calls below would throw on a sound shorter than its 44-byte
    // header.
    ASSERT_EQ(flux.size(), ref.size());
    EXPECT_EQ(flux.substr(44), ref.substr(44));
    EXPECT_EQ(flux.substr(0, 4), "RIFF");
    // Little-endian 4294967294, the RIFF size. It is the data size checked on the next line,
    // 4294967258, plus the 36 header bytes that follow this field and its first eight.
    EXPECT_EQ(flux.substr(4, 4), "\xfe\xff\xff\xff");
    EXPECT_EQ(flux.substr(40, 4), "\xda\xff\xff\xff");  // 2 x 2147483629 samples
    EXPECT_EQ(essai::lireSon(d / "flux.wav").echantillons, essai::lireSon(d / "ref.wav").echantillons);

    d.ecrire("long.txt", texteLong(20000));
    int tube[2];
    ASSERT_EQ(pipe(tube), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child must drop its copy of the reading end: if it kept it, the pipe would still have a
    // reader after the parent closes its own, and SIGPIPE would never come. _exit leaves without
    // running the test program's own exit handlers.
    if (pid == 0) {
        dup2(tube[1], 1);
        close(tube[0]);
        if (chdir(d.chemin().c_str()) != 0) _exit(127);
        execl(DIRE_BIN, "dire", "-v", voix.c_str(), "long.txt", "-o", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent holds a writing end, read would wait for ever instead of seeing the end of
    // the stream if dire stopped early.
    close(tube[1]);
    char premiers[1000];
    std::size_t lus = 0;
    // A read on a pipe may give fewer bytes than asked, so it is repeated until the block is full;
    // an end or an error leaves lus short and the check below fails.
    while (lus < sizeof premiers) {
        const ssize_t k = read(tube[0], premiers + lus, sizeof premiers - lus);
        if (k <= 0) break;
        lus += static_cast<std::size_t>(k);
    }
    EXPECT_EQ(lus, sizeof premiers);
    int etat = 0;
    // With WNOHANG, waitpid answers 0 at once for a child still running and does not reap it,
    // which leaves its status for the blocking call further down.
    EXPECT_EQ(waitpid(pid, &etat, WNOHANG), 0) << "20 KB of text, 20 minutes of speech, not yet all said";
    // The listener goes away: dire ends as a shell user expects, by SIGPIPE, silently.
    close(tube[0]);
    waitpid(pid, &etat, 0);
    EXPECT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == SIGPIPE) << etat;

    // head leaves after 1000 bytes and both it and wc succeed; pipefail makes the status that of
    // dire, which the shell reports as 128 plus the signal, 141 for SIGPIPE.
    const auto r = sh("set -o pipefail; '" DIRE_BIN "' long.txt -o - | head -c 1000 | wc -c", d, tmp);
    EXPECT_EQ(r.statut, 128 + SIGPIPE);
    EXPECT_EQ(r.sortie, "1000\n");
    EXPECT_EQ(r.erreurs, "");
}

TEST(dire_sorties, mauvaises_sorties) {
    const std::string formats = " (formats connus : wav, flac, ogg, opus, mp3)\n";
    const std::string texteLu = ": c'est le texte lu\n";
    const struct {
        const char* quoi;
        std::string commande, erreurs;
        int statut;
    } cas[] = {
        {"a missing folder", "-o nulle-part/out.wav t.txt", "Ce fichier ne va pas nulle-part/out.wav: No such file or directory\n", 1},
        {"a full disk", "-o /dev/full t.txt", "Ce fichier ne va pas /dev/full: No space left on device\n", 1},
        {"a full disk, FLAC", "--format flac -o /dev/full t.txt", "Ce fichier ne va pas /dev/full: No space left on device\n", 1},
        {"a file size limit", "-o out.wav long.txt", "Ce fichier ne va pas out.wav: File too large\n", 1},
        {"a file size limit, Ogg", "-o out.ogg long.txt", "Ce fichier ne va pas out.ogg: File too large\n", 1},
        {"an unknown extension", "-o out.aac t.txt", "dire: out.aac : extension inconnue" + formats, 2},
        {"an unknown format", "--format aac -o - t.txt", "dire: format inconnu « aac »" + formats, 2},
        {"its own input", "--format wav -o t.txt t.txt", "Ce fichier ne va pas t.txt" + texteLu, 1},
        {"its own input by a link", "--format wav -o lien t.txt", "Ce fichier ne va pas lien" + texteLu, 1},
        {"its own standard input", "--format wav -o t.txt < t.txt", "Ce fichier ne va pas t.txt" + texteLu, 1},
        {"its own input on standard output", "-o - t.txt >> t.txt", "Ce fichier ne va pas -" + texteLu, 1},
    };
    for (const auto& c : cas) {
        Dossier d, tmp;
        d.ecrire("t.txt", phrase);
        d.ecrire("long.txt", texteLong(3000));
        d.ecrire("out.wav", "ancien");
        fs::create_symlink("t.txt", d / "lien");
        const auto r = sh("ulimit -f 64; '" DIRE_BIN "' " + c.commande, d, tmp);
        EXPECT_EQ(r.statut, c.statut) << c.quoi;
        EXPECT_EQ(r.erreurs, c.erreurs) << c.quoi;
        EXPECT_EQ(d.lire("t.txt"), phrase) << c.quoi;
        EXPECT_EQ(d.lire("out.wav"), "ancien") << c.quoi;
        EXPECT_EQ(fichiers(d.chemin()), 4) << c.quoi << ": nothing left beside";
        EXPECT_EQ(fichiers(tmp.chemin()), 0) << c.quoi;
    }
}

TEST(dire_sorties, une_fifo_lue_par_un_fil) {
    Dossier d, tmp;
    d.ecrire("t.txt", phrase);
    ASSERT_EQ(sh("'" DIRE_BIN "' t.txt -o ref.wav", d, tmp).statut, 0);
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    std::string lu;
    // Opening a FIFO waits for the other end to be opened, so the reader needs its own thread
    // while the main one runs dire. It reads until the writer closes.
    std::thread lecteur([&] {
        std::ifstream f(d / "fifo", std::ios::binary);
        lu.assign(std::istreambuf_iterator<char>(f), {});
    });
    const auto r = sh("'" DIRE_BIN "' t.txt -o fifo", d, tmp);
    // Only after the join may lu be looked at, as the thread writes to it.
    lecteur.join();
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_TRUE(fs::is_fifo(d / "fifo")) << "written in place, not replaced";
    const std::string ref = d.lire("ref.wav");
    ASSERT_EQ(lu.size(), ref.size());
    // The headers are left out of the comparison: a FIFO cannot be rewound to put the true length
    // in once it is known.
    EXPECT_EQ(lu.substr(44), ref.substr(44));
    EXPECT_EQ(fichiers(d.chemin()), 3);
}

TEST(dire_sorties, des_peripheriques_et_dev_stdout) {
    // /dev/stdout leads to whatever standard output is: here a file, which
    // gets the whole sound with its length.
    {
        Dossier d, tmp;
        d.ecrire("t.txt", phrase);
        ASSERT_EQ(sh("'" DIRE_BIN "' t.txt -o ref.wav", d, tmp).statut, 0);
        const auto r = sh("'" DIRE_BIN "' t.txt -o /dev/stdout > out.wav", d, tmp);
        EXPECT_EQ(r.statut, 0) << r.erreurs;
        // The whole file is compared this time, header included, unlike the pipe and the FIFO.
        EXPECT_TRUE(d.lire("out.wav") == d.lire("ref.wav"));
        EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    }
    // The skip leaves the function here, but the part above has already run for every user.
    if (geteuid() != 0) GTEST_SKIP() << "device nodes are made by root";
    // Nodes like /dev/null and /dev/full, made in a temporary directory.
    const struct {
        const char* quoi;
        unsigned mineur;
        int statut;
        std::string erreurs;
    } cas[] = {
        {"null", 3, 0, ""},
        {"full", 7, 1, "Ce fichier ne va pas noeud: No space left on device\n"},
    };
    for (const auto& c : cas) {
        Dossier d, tmp;
        d.ecrire("t.txt", phrase);
        // On Linux major number 1 holds the memory devices; minor 3 behaves as /dev/null and 7 as
        // /dev/full. Making the nodes here keeps the system's own out of reach should dire replace
        // its output.
        ASSERT_EQ(mknod((d / "noeud").c_str(), S_IFCHR | 0666, makedev(1, c.mineur)), 0) << c.quoi;
        const auto r = sh("'" DIRE_BIN "' t.txt -o noeud", d, tmp);
        EXPECT_EQ(r.statut, c.statut) << c.quoi;
        EXPECT_EQ(r.erreurs, c.erreurs) << c.quoi;
        EXPECT_TRUE(fs::is_character_file(d / "noeud")) << c.quoi << ": the node stays";
        EXPECT_EQ(fichiers(d.chemin()), 2) << c.quoi;
    }
}

TEST(dire_sorties, la_progression_sur_un_terminal_seulement) {
    // On a terminal (script(1) gives one), the share done and the time left,
    // the line taken away at the end; elsewhere nothing.
    if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1)";
    Dossier d, tmp;
    d.ecrire("long.txt", texteLong(3000));
    // script's -e hands on dire's status and -c takes the command, while the transcript goes to
    // /dev/null. The terminal joins both outputs of dire, so the progress is looked for in sortie.
    const auto r = sh("script -qec \"'" DIRE_BIN "' long.txt -o out.wav\" /dev/null", d, tmp);
    EXPECT_EQ(r.statut, 0) << r.sortie;
    EXPECT_NE(r.sortie.find("\rdire :"), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find(" %, encore 0 min "), std::string::npos) << r.sortie;
    EXPECT_EQ(r.sortie.back(), '\r') << "the line is taken away";
    EXPECT_GT(essai::lireSon(d / "out.wav").trames, 44100 * 60);  // three minutes
    // The same command without script: its error output is not a terminal, and nothing may be
    // written there.
    const auto sansTerminal = sh("'" DIRE_BIN "' long.txt -o out.wav", d, tmp);
    EXPECT_EQ(sansTerminal.statut, 0);
    EXPECT_EQ(sansTerminal.erreurs, "");
}

TEST(dire_sorties, memoire_bornee_sur_un_long_texte) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    // 6 KB of text, 6 minutes of speech: dire once held all of it several
    // times over and stopped at 100 MB of address space.
    Dossier d, tmp;
    d.ecrire("long.txt", texteLong(6000));
    for (const char* sortie : {"out.wav", "out.flac"}) {
        // bash counts -v in units of 1024 bytes. The limit is set in this shell alone and dire
        // inherits it; the test program keeps its own.
        const auto r = sh(std::string("ulimit -v 100000; '" DIRE_BIN "' long.txt -o ") + sortie, d, tmp);
        EXPECT_EQ(r.statut, 0) << sortie << r.erreurs;
        const essai::Son s = essai::lireSon(d / sortie);
        // Five minutes, 13,230,000 frames, or 26 MB as 16-bit samples: a sound cut short when
        // memory ran out would not reach it.
        EXPECT_GT(s.trames, 44100 * 300) << sortie;
    }
}

TEST(dire_sorties, un_wav_de_plus_de_4_gio_devient_rf64) {
    // Past what a WAV header can say (lowered here from 2^31 samples), the file is RF64.
    Dossier d;
    // The limit belongs to the class and not to one object, so it holds for the whole process; it
    // is put back below for whatever is written afterwards.
    voxcat::SortieSon::limiterWav(1000);
    std::vector<std::int16_t> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.03));
    voxcat::SortieSon s;
    std::string erreur;
    ASSERT_TRUE(s.ouvrir((d / "grand.wav").string(), voxcat::FormatSon::wav, nullptr, erreur)) << erreur;
    // The first block alone, 1200 samples, is past the limit of 1000, and the second is added
    // after the crossing, so samples on both sides of it are checked.
    ASSERT_TRUE(s.ecrire(x.data(), 1200, erreur)) << erreur;
    ASSERT_TRUE(s.ecrire(x.data() + 1200, 1800, erreur)) << erreur;
    ASSERT_TRUE(s.finir(erreur)) << erreur;
    voxcat::SortieSon::limiterWav(2147483629);
    const essai::Son lu = essai::lireSon(d / "grand.wav");
    // No mask here: the container and the 16-bit coding must both match.
    EXPECT_EQ(lu.format, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
    EXPECT_EQ(lu.echantillons, x);
    EXPECT_EQ(fichiers(d.chemin()), 1);
}

}  // namespace
