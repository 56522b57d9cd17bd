// SPDX-License-Identifier: GPL-3.0-or-later
// The files the tools write: the mode a new file gets under the umask, and an existing file's mode kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = std::filesystem;

// The arguments and sortie go together: sortie names the file, relative to the test's directory,
// that the program writes when run with those arguments.
struct Outil {
    const char* nom;
    const char* programme;
    std::vector<std::string> arguments;
    const char* sortie;
};

const Outil outils[] = {
    {"dpa-a-dp", DPA_A_DP_BIN, {}, "patron.dp"},
    {"dp-a-wav", DP_A_WAV_BIN, {"u.dp", "u.wav"}, "u.wav"},
    {"wav-a-dp", WAV_A_DP_BIN, {"ton.wav", "ton.dp"}, "ton.dp"},
};

// Writes the inputs of all the tools, whichever one is run next. A tool added to the table needs
// its input here.
void preparer(const Dossier& d) {
    d.ecrire("patron.dpa", "200 10\n60 20\n");
    d.ecrire("u.dp", essai::octets({200, 10, 60, 20}));
    // A short tone, for wav-a-dp.
    std::vector<double> ton(4410);
    // One period is about 126 samples (2π / 0.05), so the tone holds some 35 of them. Truncation
    // makes each sample a whole number.
    for (std::size_t i = 0; i < ton.size(); ++i) ton[i] = std::trunc(8000 * std::sin(i * 0.05));
    ASSERT_TRUE(essai::ecrireSon(d / "ton.wav", ton));
}

fs::perms droits(const fs::path& chemin) { return fs::status(chemin).permissions(); }

// Runs the tool with this umask, the test's own given back after.
essai::Resultat lancerSous(mode_t masque, const Outil& o, const Dossier& d) {
    // The umask belongs to the process and is inherited by its children, so it has to be set
    // before the launch.
    const mode_t avant = umask(masque);
    auto r = essai::lancer(o.programme, o.arguments, d.chemin());
    umask(avant);
    return r;
}

TEST(sorties, nouveau_fichier_au_mode_du_umask) {
    for (const Outil& o : outils)
        for (mode_t masque : {022, 077, 002, 027}) {
            Dossier d;
            preparer(d);
            const auto r = lancerSous(masque, o, d);
            ASSERT_EQ(r.statut, 0) << o.nom << r.erreurs;
            // For example, 0666 under 027 gives 0640, and under 077 gives 0600.
            EXPECT_EQ(droits(d / o.sortie), fs::perms(0666 & ~masque)) << o.nom << " umask " << std::oct << masque;
        }
}

TEST(sorties, fichier_existant_garde_son_mode) {
    for (const Outil& o : outils) {
        Dossier d;
        preparer(d);
        d.ecrire(o.sortie, "ancien");
        fs::permissions(d / o.sortie, fs::perms(0640));
        // Under 077 a newly created file would be 0600, so finding 0640 afterwards shows that the
        // old mode was kept.
        const auto r = lancerSous(077, o, d);
        ASSERT_EQ(r.statut, 0) << o.nom << r.erreurs;
        // Without this check, a tool that wrote nothing would pass the mode check too.
        EXPECT_NE(d.lire(o.sortie), "ancien") << o.nom;
        EXPECT_EQ(droits(d / o.sortie), fs::perms(0640)) << o.nom;
    }
}

}  // namespace
