// SPDX-License-Identifier: GPL-3.0-or-later
// Voices whose files are not what their names say: dire and sd_voxcat refuse
// them with the file and the reason, in bounded time and memory, and the
// module goes on with its other voices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>

#include "conversation.h"
#include "outils_test.h"

namespace {

namespace fs = std::filesystem;
using essai::Conversation;
using essai::Dossier;
using Lignes = std::vector<std::string>;

// Only ever read: each test copies these files into a folder of its own and spoils the copy.
const fs::path espeak = fs::path(VOXCAT_SOURCE_DIR) / "voix" / "espeak";

// The sanitizers reserve terabytes of address space: no limit on it there.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t memoire = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Zero means no limit: the dire test turns it into "ulimit -v unlimited".
constexpr std::size_t memoire = 0;
#else
constexpr std::size_t memoire = std::size_t{600} << 20;
#endif
#else
// 600 MiB in bytes (629145600). The dire test shifts it right by 10, since bash counts ulimit -v
// in KiB: 614400.
constexpr std::size_t memoire = std::size_t{600} << 20;
#endif

// Makes f exist and empty, then stretches it without writing data, so that 64 GiB take next to no
// room on a file system that keeps holes. The file has to be there first: resize_file fails on a
// missing one.
void creux(const fs::path& f, std::uintmax_t taille) {
    std::ofstream(f).close();
    fs::resize_file(f, taille);
}

// One way to spoil a voice, with the message it must bring. The three tests share the cases; each
// puts its own prefix before the path of fichier and raison.
struct Cas {
    const char* quoi;
    std::function<void(const fs::path&)> gater;  // spoils a copy of the voice
    std::string fichier;                         // the file named, in the voice
    // Glued to the path as it stands, so it begins with its own separator: ": " for the file as a
    // whole, " ligne 2: " for one of its lines.
    std::string raison;                          // what follows its name
    // Chooses the prefix: a unit's message opens with "Ce fichier ne va pas ", while a marks
    // message has "dire: " or nothing, depending on the program.
    bool unite;                                  // a unit (else the marks)
};

// Links and FIFOs need a free name. The unit cases therefore remove the copied file first, while
// the marks cases count on the espeak voice having no marques.txt: create_symlink would throw on
// one. A new case must leave everything else in the voice sound, or another refusal could come
// before the expected one.
const std::vector<Cas>& cas() {
    static const std::vector<Cas> liste = {
        {"a unit that is a FIFO", [](const fs::path& v) { fs::remove(v / "bo.dp"); mkfifo((v / "bo.dp").c_str(), 0644); },
         "bo.dp", ": un tube nommé, pas un fichier ordinaire", true},
        {"a unit that is a device", [](const fs::path& v) { fs::remove(v / "bo.dp"); fs::create_symlink("/dev/zero", v / "bo.dp"); },
         "bo.dp", ": un périphérique caractère, pas un fichier ordinaire", true},
        {"a huge sparse unit", [](const fs::path& v) { creux(v / "bo.dp", std::uintmax_t{64} << 30); },
         "bo.dp", ": plus de 1048576 octets", true},
        {"a space unit that is a directory", [](const fs::path& v) { fs::remove(v / "espace.dp"); fs::create_directory(v / "espace.dp"); },
         "espace.dp", ": un dossier, pas un fichier ordinaire", true},
        {"marks from /dev/zero", [](const fs::path& v) { fs::create_symlink("/dev/zero", v / "marques.txt"); },
         "marques.txt", ": un périphérique caractère, pas un fichier ordinaire", false},
        {"marks that are a FIFO", [](const fs::path& v) { mkfifo((v / "marques.txt").c_str(), 0644); },
         "marques.txt", ": un tube nommé, pas un fichier ordinaire", false},
        {"huge sparse marks", [](const fs::path& v) { creux(v / "marques.txt", std::uintmax_t{1} << 30); },
         "marques.txt", ": plus de 16777216 octets", false},
        {"a marks line too long",
         [](const fs::path& v) { std::ofstream(v / "marques.txt") << "ba 1\nbo" << std::string(70000, ' ') << "\n"; },
         "marques.txt", " ligne 2: plus de 65536 octets", false},
        {"marks in a loop of links",
         [](const fs::path& v) { fs::create_symlink("boucle", v / "marques.txt"); fs::create_symlink("marques.txt", v / "boucle"); },
         "marques.txt", std::string(": ") + std::strerror(ELOOP), false},
        {"a band of 1 Hz", [](const fs::path& v) { std::ofstream(v / "marques.txt") << "# band\nbande 1\n"; },
         "marques.txt", " ligne 2: bande 1 (une bande sous 3000 Hz ne garde pas la parole)", false},
        {"a band of 2999 Hz", [](const fs::path& v) { std::ofstream(v / "marques.txt") << "bande 2999\n"; },
         "marques.txt", " ligne 1: bande 2999 (une bande sous 3000 Hz ne garde pas la parole)", false},
        {"a unit marked twice", [](const fs::path& v) { std::ofstream(v / "marques.txt") << "ba 10 20\nbo 5\nBA.dp 30\n"; },
         "marques.txt", " ligne 3: BA.dp déjà marquée ligne 1", false},
    };
    return liste;
}

// A copy of the espeak voice, spoiled.
void voixGatee(const fs::path& v, const Cas& c) {
    // Copied before gater runs, as it replaces files of the copy. The folder must exist and hold
    // none of these names, because fs::copy without options fails on an existing file.
    for (const auto& e : fs::directory_iterator(espeak)) fs::copy(e.path(), v / e.path().filename());
    c.gater(v);
}

// The steady clock is not moved when the system time is set, so a duration cannot jump.
double secondesDepuis(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST(voix_hostiles, dire_les_refuse_en_les_nommant) {
    for (const Cas& c : cas()) {
        // Two folders, so that out.wav and texte.txt never mix with the voice under test.
        Dossier v, d;
        voixGatee(v.chemin(), c);
        // The text has to call for the spoiled units: "bobo" asks for bo twice, and the blanks ask
        // for the space unit.
        d.ecrire("texte.txt", "Il fait beau, bobo.");
        // In the shell command below, DIRE_BIN and the voice's folder arrive as $0 and $1, quoted,
        // so their paths are not split or expanded. exec leaves no shell behind, and the status
        // received is the one timeout gives.
        const auto t0 = std::chrono::steady_clock::now();
        // timeout ends a hang, and says so with status 124.
        const auto r = essai::lancer("/bin/bash",
                                     {"-c", "ulimit -v " + (memoire ? std::to_string(memoire >> 10) : "unlimited") +
                                                "; exec timeout 20 \"$0\" -v \"$1\" -o out.wav texte.txt",
                                      DIRE_BIN, v.chemin().string()},
                                     d.chemin());
        // Half of the 20 s given to timeout: a slow refusal fails here even when its status and
        // message are right.
        EXPECT_LT(secondesDepuis(t0), 10) << c.quoi;
        EXPECT_EQ(r.statut, 1) << c.quoi << "\n" << r.erreurs;
        const std::string nom = (v / c.fichier).string();
        // The whole of stderr is compared, so one extra warning fails the case too.
        EXPECT_EQ(r.erreurs, (c.unite ? "Ce fichier ne va pas " : "dire: ") + nom + c.raison + "\n") << c.quoi;
        EXPECT_FALSE(d.existe("out.wav")) << c.quoi;
    }
}

TEST(voix_hostiles, le_module_les_refuse_a_l_init) {
    for (const Cas& c : cas()) {
        Dossier v;
        voixGatee(v.chemin(), c);
        const auto t0 = std::chrono::steady_clock::now();
        // Here the voice is given by its path; the last test gives a name to be looked up.
        Conversation m(v.chemin().string(), SD_VOXCAT_BIN, memoire);
        m.envoyer("INIT\n");
        const auto dits = m.jusqua("399 ERR CANT INIT MODULE", 10);
        EXPECT_LT(secondesDepuis(t0), 10) << c.quoi;
        // No "dire: " before the marks here: the module wraps the bare message in its "pas de voix
        // (...)" line.
        const std::string message = (c.unite ? "Ce fichier ne va pas " : "") + (v / c.fichier).string() + c.raison;
        EXPECT_EQ(essai::lignes(dits), (Lignes{"399-voxcat: pas de voix (" + message + ")", "399 ERR CANT INIT MODULE"}))
            << c.quoi << "\n" << m.erreurs();
        EXPECT_EQ(m.statut(5), 1) << c.quoi;
    }
}

// The module run from a copy laid out as the package lays it out, its
// voices beside it: the good one speaks, each spoiled one chosen is refused
// in its log and the good one goes on.
TEST(voix_hostiles, le_module_garde_ses_autres_voix) {
    Dossier racine;
    fs::create_directories(racine / "module");
    const fs::path voix = racine / "share" / "voxcat" / "voix";
    fs::create_directories(voix / "bonne");
    for (const auto& e : fs::directory_iterator(espeak)) fs::copy(e.path(), voix / "bonne" / e.path().filename().string());
    fs::copy_file(SD_VOXCAT_BIN, racine / "module" / "sd_voxcat");
    // The module starts while bonne is the only voice. The spoiled ones are created later, as it
    // runs, so a list made at the start would not hold them.
    Conversation m("bonne", (racine / "module" / "sd_voxcat").string(), memoire);
    m.commencer();
    m.envoyer("SET\npitch_range=-100\n.\n");
    m.jusqua("203 OK SETTINGS RECEIVED");
    // Never reset between the two loops: the twelve cases give gatee1 to gatee12, then the bases
    // start at base13. No folder is made twice, and a log line about an earlier voice cannot pass
    // for the current one.
    int k = 0;
    for (const Cas& c : cas()) {
        const std::string nom = "gatee" + std::to_string(++k);
        fs::create_directory(voix / nom);
        voixGatee(voix / nom, c);
        m.envoyer("SET\nsynthesis_voice=" + nom + "\n.\n");
        // The client gets the ordinary 203 even for a refused voice; only the log tells of the
        // refusal.
        EXPECT_EQ(essai::lignes(m.jusqua("203 OK SETTINGS RECEIVED", 10)),
                  (Lignes{"207 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED"})) << c.quoi;
        // Refused by the search of voices by name (a unit it cannot read
        // makes it half-built), or else when read aside.
        const std::string journal = m.erreurs();
        EXPECT_TRUE(journal.find("voix " + nom + " refusée: " + (c.unite ? "Ce fichier ne va pas " : "") +
                                 (voix / nom / c.fichier).string() + c.raison + "\n") != std::string::npos ||
                    journal.find("voix " + nom + " refusée: voix ") != std::string::npos)
            << c.quoi << "\n" << journal;
        // Speaking after each refusal shows that the voice in use was kept, and that the refusal
        // left nothing broken for the next case.
        m.message("SPEAK", "Oui.");
        const auto dits = m.jusqua("702 END", 10);
        EXPECT_EQ(essai::deroulement(dits),
                  (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}))
            << c.quoi << "\n" << m.erreurs();
    }

    // A database the voice cannot be spoken from: refused when chosen, named.
    const struct {
        const char* quoi;
        // Built from C literals, so the bytes end at the first NUL: a fixture that holds one would
        // need an explicit length.
        std::string index, sons;  // the files' bytes; no sons: no base.sons
        const char* fichier;      // the file named
    } bases[] = {
        {"an index without its recordings", "voxcat-base 1\n", "", "base.sons"},
        {"an index of an unknown version", "voxcat-base 99\n", "x", "base.index"},
        {"a truncated index", "voxcat-base 1\n\x01\x02", "x", "base.index"},
    };
    for (const auto& b : bases) {
        const std::string nom = "base" + std::to_string(++k);
        fs::create_directory(voix / nom);
        // The copy stays whole apart from the base files added next, so only they can cause the
        // refusal.
        for (const auto& e : fs::directory_iterator(espeak)) fs::copy(e.path(), voix / nom / e.path().filename());
        std::ofstream(voix / nom / "base.index", std::ios::binary) << b.index;
        if (!b.sons.empty()) std::ofstream(voix / nom / "base.sons", std::ios::binary) << b.sons;
        m.envoyer("SET\nsynthesis_voice=" + nom + "\n.\n");
        EXPECT_EQ(essai::lignes(m.jusqua("203 OK SETTINGS RECEIVED", 10)),
                  (Lignes{"207 OK RECEIVING SETTINGS", "203 OK SETTINGS RECEIVED"})) << b.quoi;
        // The check stops at the ": " after the path: it fixes which file is named and leaves the
        // reason's wording free.
        EXPECT_NE(m.erreurs().find("voix " + nom + " refusée: Ce fichier ne va pas " + (voix / nom / b.fichier).string() + ": "),
                  std::string::npos)
            << b.quoi << "\n" << m.erreurs();
        m.message("SPEAK", "Oui.");
        EXPECT_EQ(essai::deroulement(m.jusqua("702 END", 10)),
                  (Lignes{"202 OK RECEIVING MESSAGE", "200 OK SPEAKING", "701 BEGIN", "AUDIO", "702 END"}))
            << b.quoi << "\n" << m.erreurs();
    }
}

}  // namespace
