// SPDX-License-Identifier: GPL-3.0-or-later
// faire-voix as a program on a few sentences libespeak-ng says: complete, reproducible, and what it refuses or leaves out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aligneur.h"
#include "base.h"
#include "marques.h"
#include "outils_test.h"
#include "paire.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

// Enough units to show each path: found whole (ta, ma, le), made of pieces
// (mi: no "m i" in the sentences), pauses, and the space.
const std::string table =
    "ta t a\n"
    "ma m a\n"
    "le l @\n"
    "mi m i\n"
    "il i l\n"
    "espace _0\n"
    "hh _100\n";

const std::vector<std::pair<std::string, std::string>> phrases = {
    {"un", "La tasse de ma tante est sur la table."},
    {"deux", "Il mange une pomme au bord du lac."},
    {"trois", "Le matin, la moto part vite."},
};

// The sentences as another libespeak-ng variant says them, at another pace,
// with 0.3 s of silence around: the recordings; and their transcript.
void preparer(const Dossier& d, const std::string& transcriptionEnPlus = "") {
    fs::create_directories(d / "sons");
    std::string transcription = "; a comment\n\n";
    for (const auto& [nom, texte] : phrases) {
        voxcat::Lecture l;
        std::string erreur;
        ASSERT_TRUE(voxcat::lireTexte(texte, "fr+f4", 150, l, erreur)) << erreur;
        std::vector<double> son(l.frequence * 3 / 10, 0.0);
        son.insert(son.end(), l.son.begin(), l.son.end());
        son.resize(son.size() + l.frequence * 3 / 10, 0.0);
        ASSERT_TRUE(essai::ecrireSon(d / "sons" / (nom + ".wav"), son, l.frequence));
        transcription += nom + ": " + texte + "\n";
    }
    d.ecrire("transcription.txt", transcription + transcriptionEnPlus);
    d.ecrire("sons.txt", table);
}

essai::Resultat faire(const Dossier& d, const std::string& voix, const std::string& fils = "1") {
    return essai::lancer(FAIRE_VOIX_BIN, {"-j", fils, "--table", "sons.txt", "transcription.txt", "sons", voix},
                         d.chemin());
}

std::vector<std::string> fichiers(const fs::path& dossier) {
    std::vector<std::string> v;
    for (const auto& f : fs::directory_iterator(dossier)) v.push_back(f.path().filename());
    std::sort(v.begin(), v.end());
    return v;
}

// The largest distance from the rest level among a unit's level codes.
int ecartMax(const std::string& octets) {
    int m = 0;
    voxcat::LecteurPaires l(voxcat::niveauRepos);
    for (unsigned char o : octets)
        if (l.nourrir(o)) m = std::max(m, std::abs(l.amplitude - voxcat::niveauRepos));
    return m;
}

TEST(faire_voix, voix_complete_et_les_memes_octets_a_chaque_fois) {
    Dossier d;
    preparer(d);
    if (HasFatalFailure()) return;
    const auto r = faire(d, "voix");
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("3 enregistrements (0 écarté), 7 unités dont 4 entières"), std::string::npos) << r.sortie;
    EXPECT_EQ(fichiers(d / "voix"),
              (std::vector<std::string>{"base.acoustique", "base.index", "base.sons", "espace.dp", "exemple.txt", "hh.dp",
                                        "il.dp", "le.dp", "ma.dp", "marques.txt", "mi.dp", "prosodie.arbres", "ta.dp"}));
    // The database: every recording, at libespeak-ng's rate, each decoding
    // to the length its index gives; its phones those of the sentences.
    voxcat::BaseVoix base;
    std::string raison;
    ASSERT_TRUE(voxcat::chargerBase((d / "voix").string(), base, raison)) << raison;
    ASSERT_EQ(base.enregistrements.size(), 3u);
    EXPECT_EQ(base.frequence, 22050);
    for (std::size_t i = 0; i < base.enregistrements.size(); ++i) {
        std::vector<float> son;
        ASSERT_TRUE(voxcat::lireEnregistrement(base, i, son, raison)) << raison;
        EXPECT_EQ(son.size(), base.enregistrements[i].echantillons);
        EXPECT_GT(*std::max_element(son.begin(), son.end()), 0.05f);
    }
    for (const char* p : {"t", "a", "m", "l", "@", "i", "_"}) EXPECT_GE(base.numero(p), 0) << p;
    EXPECT_GT(base.marques.size(), 100u);
    for (const char* u : {"ta", "ma", "le", "mi", "il"}) EXPECT_GT(ecartMax(d.lire(std::string("voix/") + u + ".dp")), 20) << u;
    // Pauses and the space are the rest level held: 100 ms, one sample.
    EXPECT_EQ(d.lire("voix/espace.dp"), essai::octets({128, 1}));
    EXPECT_EQ(d.lire("voix/hh.dp").size(), 2u * ((4410 + 253) / 254));
    // Marks, as the prosody stage reads them: a voiced unit's increasing and
    // inside it, none for a pause.
    voxcat::MarquesVoix marques;
    std::string erreur;
    ASSERT_TRUE(marques.charger((d / "voix").string(), erreur)) << erreur;
    for (const char* u : {"ta", "ma", "le", "mi", "il"}) {
        const auto* m = marques.unite(u[0], u[1]);
        ASSERT_NE(m, nullptr) << u;
        EXPECT_FALSE(m->empty()) << u;
        EXPECT_TRUE(std::is_sorted(m->begin(), m->end())) << u;
    }
    ASSERT_NE(marques.unite('h', 'h'), nullptr);
    EXPECT_TRUE(marques.unite('h', 'h')->empty());
    // The band of the recordings: libespeak-ng speaks at 22.05 kHz.
    EXPECT_EQ(marques.bande(), 11025);

    // Again, on two threads, over the first: the same bytes; a file the
    // builder does not make (a licence) stays.
    const std::string avant = d.lire("voix/ta.dp");
    d.ecrire("voix/LICENCE", "CC-BY-SA-3.0\n");
    const auto encore = faire(d, "voix", "2");
    ASSERT_EQ(encore.statut, 0) << encore.erreurs;
    const auto r2 = faire(d, "autre", "2");
    ASSERT_EQ(r2.statut, 0) << r2.erreurs;
    EXPECT_EQ(d.lire("voix/LICENCE"), "CC-BY-SA-3.0\n");
    for (const auto& f : fichiers(d / "autre")) EXPECT_EQ(d.lire("voix/" + f), d.lire("autre/" + f)) << f;
    EXPECT_EQ(d.lire("voix/ta.dp"), avant);

    // With its measured gain: the same voice, the gain's line after the band
    // as the natural voice holds it, read back as given.
    const auto g = essai::lancer(FAIRE_VOIX_BIN, {"-j", "2", "--gain", "-5.8", "--table", "sons.txt",
                                                  "transcription.txt", "sons", "gagnee"},
                                 d.chemin());
    ASSERT_EQ(g.statut, 0) << g.erreurs;
    EXPECT_EQ(fichiers(d / "gagnee"), fichiers(d / "autre"));
    for (const auto& f : fichiers(d / "autre")) {
        if (f == "marques.txt") continue;
        EXPECT_EQ(d.lire("gagnee/" + f), d.lire("autre/" + f)) << f;
    }
    std::string attendues = d.lire("autre/marques.txt");
    const std::string bande = "bande 11025\n";
    ASSERT_NE(attendues.find(bande), std::string::npos);
    attendues.insert(attendues.find(bande) + bande.size(),
                     "# the voice's gain to espeak-ng's loudness at its default amplitude, dB (bench/sonie.sh)\n"
                     "gain -5.8\n");
    EXPECT_EQ(d.lire("gagnee/marques.txt"), attendues);
    voxcat::MarquesVoix gagnee;
    ASSERT_TRUE(gagnee.charger((d / "gagnee").string(), erreur)) << erreur;
    EXPECT_EQ(gagnee.gain(), -5.8);
    EXPECT_EQ(marques.gain(), 0);
    // A gain the voice's reader would refuse is refused on the command line.
    for (const char* faux : {"41", "-40.5", "", "-5,8", "3dB"}) {
        const auto f = essai::lancer(FAIRE_VOIX_BIN, {"--gain", faux, "--table", "sons.txt", "transcription.txt",
                                                      "sons", "refusee"},
                                     d.chemin());
        EXPECT_EQ(f.statut, 2) << faux;
        EXPECT_NE(f.erreurs.find("usage: faire-voix"), std::string::npos) << faux;
        EXPECT_FALSE(d.existe("refusee")) << faux;
    }
}

// Each failure leaves the voice already there as it was, and says why.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

TEST(faire_voix, refuse_et_ecarte_en_nommant) {
    struct Cas {
        const char* quoi;
        std::string transcriptionEnPlus, table, attendu;
        int statut;
    } const cas[] = {
        {"a line whose recording is missing", "quatre: Bonjour.\n", table, "transcription.txt:6: pas d'enregistrement quatre", 1},
        {"a line without a name", "rien du tout\n", table, "transcription.txt:6:", 1},
        {"a unit no recording can make (no gn)", "", table + "gn n^\n", "aucun enregistrement ne fait les unités gn", 1},
        {"a silent recording, left out", "vide: Bonjour.\n", table, "vide écarté : silencieux", 0},
        {"a recording that does not decode, left out", "casse: Bonjour.\n", table, "casse écarté : ne se décode pas", 0},
        {"a recording of over ten minutes, left out before it is decoded", "long: Bonjour.\n", table,
         "long écarté : trop long (601 s, au plus 600)", 0},
    };
    for (const auto& c : cas) {
        Dossier d;
        preparer(d, c.transcriptionEnPlus);
        if (HasFatalFailure()) return;
        d.ecrire("sons.txt", c.table);
        ASSERT_TRUE(essai::ecrireSon(d / "sons" / "vide.wav", std::vector<double>(16000, 0.0), 16000));
        d.ecrire("sons/casse.wav", "RIFF, but no sound in it");
        // 601 s of 8-bit 8 kHz silence as a header and holes: no disk, but
        // gigabytes of memory to a reader that decodes before it counts.
        const std::uint32_t n = 601 * 8000;
        d.ecrire("sons/long.wav", "RIFF" + le32(36 + n) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
                                      le32(8000) + le16(1) + le16(8) + "data" + le32(n));
        fs::resize_file(d / "sons" / "long.wav", 44 + n);
        fs::create_directories(d / "voix");
        d.ecrire("voix/ta.dp", "ancienne");
        const auto r = faire(d, "voix");
        EXPECT_EQ(r.statut, c.statut) << c.quoi << "\n" << r.erreurs;
        EXPECT_NE(r.erreurs.find(c.attendu), std::string::npos) << c.quoi << "\n" << r.erreurs;
        if (c.statut != 0) {
            EXPECT_EQ(fichiers(d / "voix"), std::vector<std::string>{"ta.dp"}) << c.quoi;
            EXPECT_EQ(d.lire("voix/ta.dp"), "ancienne") << c.quoi;
            EXPECT_EQ(fichiers(d.chemin()).size(), 4u) << c.quoi;  // no half-built voice left beside it
        }
    }
}

}  // namespace

namespace {

// A set whose texts do not go with its recordings (each text moved to the
// next recording) does not replace a voice, and says why with the counts;
// --remplacer puts it in place all the same. New directories left by builds
// whose process is gone are swept first.
TEST(faire_voix, textes_melanges_ne_remplacent_pas_la_voix) {
    Dossier d;
    preparer(d);
    if (HasFatalFailure()) return;
    std::string melangee;
    for (std::size_t i = 0; i < phrases.size(); ++i)
        melangee += phrases[i].first + ": " + phrases[(i + 1) % phrases.size()].second + "\n";
    d.ecrire("transcription.txt", melangee);
    fs::create_directories(d / "voix");
    d.ecrire("voix/ta.dp", "ancienne");
    // No process has so high a number.
    fs::create_directories(d / "voix.neuf-99999999");
    d.ecrire("voix.neuf-99999999/ta.dp", "à moitié");
    fs::create_directories(d / "voix.vieux-99999998");
    auto r = faire(d, "voix");
    EXPECT_EQ(r.statut, 1) << r.erreurs;
    EXPECT_NE(r.erreurs.find("la nouvelle voix ne ressemble pas à une voix saine, voix reste tel qu'il était : "),
              std::string::npos)
        << r.erreurs;
    EXPECT_NE(r.erreurs.find("enregistrements gardés sur 3"), std::string::npos) << r.erreurs;
    EXPECT_EQ(fichiers(d / "voix"), std::vector<std::string>{"ta.dp"});
    EXPECT_EQ(d.lire("voix/ta.dp"), "ancienne");
    EXPECT_EQ(fichiers(d.chemin()), (std::vector<std::string>{"sons", "sons.txt", "transcription.txt", "voix"}));

    r = essai::lancer(FAIRE_VOIX_BIN, {"--remplacer", "--table", "sons.txt", "transcription.txt", "sons", "voix"},
                      d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(d.lire("voix/ta.dp"), "ancienne");
}

}  // namespace

namespace {

// Every file of a directory and its bytes.
std::map<std::string, std::string> contenu(const Dossier& d, const std::string& dossier) {
    std::map<std::string, std::string> m;
    for (const auto& f : fichiers(d / dossier)) m[f] = d.lire(dossier + "/" + f);
    return m;
}

// Ended by a signal at any moment of its work (reading the recordings,
// aligning them, choosing and making the units, writing the new voice), the
// build leaves the voice there byte for byte as it was, nothing beside it,
// and no process of its own behind. SIGKILL, which cannot be caught, leaves
// the new voice half written, which the next build sweeps away.
TEST(faire_voix, un_signal_a_tout_moment_ne_laisse_rien_de_fait_a_moitie) {
    Dossier d;
    preparer(d);
    if (HasFatalFailure()) return;
    fs::create_directories(d / "voix");
    d.ecrire("voix/ta.dp", "ancienne");
    d.ecrire("voix/LICENCE", "CC-BY-SA-3.0\n");
    const auto ancienne = contenu(d, "voix");
    const std::vector<std::string> autour = fichiers(d.chemin());
    const std::vector<std::string> arguments = {"-j", "2", "--table", "sons.txt", "transcription.txt", "sons", "voix"};

    // The moments: a stage named on standard error (reading goes on after
    // the first recording's "alignement"), or the new voice appearing beside
    // the old one, where the build is stopped until the signal is sent.
    struct Cas {
        const char* moment;  // a line of standard error, or null: the new voice appearing
        int signal;
    };
    std::vector<Cas> cas = {{"faire-voix: alignement", SIGTERM}, {"faire-voix: base", SIGINT},
                            {"faire-voix: hauteur", SIGHUP},     {"faire-voix: encodage", SIGTERM}};
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) cas.push_back({nullptr, s});
    for (const auto& c : cas) {
        const std::string quoi = std::string(c.moment ? c.moment : "à l'écriture") + ", signal " + std::to_string(c.signal);
        fs::path neuf;
        std::string erreur;
        const auto enCours = essai::surprendre(FAIRE_VOIX_BIN, arguments, d.chemin(), false, c.moment, d / "voix",
                                               ancienne, neuf, erreur);
        ASSERT_TRUE(enCours) << quoi << ": " << erreur;
        essai::EnFond& construction = *enCours;
        kill(construction.pid(), c.signal);
        kill(-construction.pid(), SIGCONT);
        const int etat = construction.attendreFin();
        ASSERT_NE(etat, -1) << quoi;
        // Ended by the signal itself, as a shell then tells.
        EXPECT_TRUE(WIFSIGNALED(etat) && WTERMSIG(etat) == c.signal) << quoi << "\n" << construction.texte();
        for (int i = 0; i < 100 && construction.groupeVivant(); ++i) usleep(100000);
        EXPECT_FALSE(construction.groupeVivant()) << quoi << ": a process of the build is left";
        if (c.signal == SIGKILL) {
            // Half written, beside the voice intact; the next build sweeps it.
            EXPECT_EQ(fichiers(d.chemin()).size(), autour.size() + 1) << quoi;
            EXPECT_TRUE(contenu(d, "voix") == ancienne) << quoi;
            const auto r = faire(d, "voix", "2");
            EXPECT_EQ(r.statut, 0) << r.erreurs;
            EXPECT_EQ(fichiers(d.chemin()), autour) << quoi;
            EXPECT_NE(d.lire("voix/ta.dp"), "ancienne");
            EXPECT_EQ(d.lire("voix/LICENCE"), "CC-BY-SA-3.0\n");
            continue;
        }
        EXPECT_EQ(fichiers(d.chemin()), autour) << quoi;
        EXPECT_TRUE(contenu(d, "voix") == ancienne) << quoi;  // a unit's bytes would drown the message
    }
}

// A voice written to a full disk (a 16 KiB tmpfs): the build fails naming
// the file and the reason, and leaves nothing there, the new voice's
// directory included.
TEST(faire_voix, disque_plein_nomme_sa_raison) {
    if (std::system("unshare -rm true > /dev/null 2>&1") != 0) GTEST_SKIP() << "no user namespace to mount a small tmpfs in";
    Dossier d;
    preparer(d);
    const auto r = essai::lancer(
        "/usr/bin/unshare",
        {"-rm", "/bin/bash", "-c",
         "mkdir petit && mount -t tmpfs -o size=16k tmpfs petit && '" FAIRE_VOIX_BIN
         "' -j 2 --table sons.txt transcription.txt sons petit/voix; echo \"statut=$? reste=$(ls -A petit | wc -l)\""},
        d.chemin());
    EXPECT_NE(r.sortie.find("statut=1 reste=0"), std::string::npos) << r.sortie << r.erreurs;
    EXPECT_NE(r.erreurs.find("No space left on device"), std::string::npos) << r.erreurs;
    EXPECT_NE(r.erreurs.find("faire-voix: Ce fichier ne va pas petit/voix.neuf-"), std::string::npos) << r.erreurs;
}

}  // namespace
