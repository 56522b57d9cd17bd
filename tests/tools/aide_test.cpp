// SPDX-License-Identifier: GPL-3.0-or-later
// --help of every program: its use on standard output and status 0, nothing written; voxcat keeps
// its own rule (no options: it takes --help for the name of its text file).
#include <gtest/gtest.h>

#include <filesystem>

#include "outils_test.h"

namespace {

namespace fs = std::filesystem;

int fichiers(const fs::path& d) { return static_cast<int>(std::distance(fs::directory_iterator(d), fs::directory_iterator())); }

TEST(aide, chaque_programme) {
    const struct {
        const char* programme;
        const char* usage;
    } cas[] = {
        {DIRE_BIN, "usage: dire "},
        {EPELER_BIN, "usage: epeler "},
        {VOXCAT_LAYOUT_BIN, "usage: voxcat-layout "},
        {WAV_A_DP_BIN, "usage: wav-a-dp "},
        {DP_A_WAV_BIN, "usage: dp-a-wav "},
        {FAIRE_VOIX_BIN, "usage: faire-voix "},
        {CONSTRUIRE_VOIX_BIN, "usage: construire-voix "},
        {DP_A_DPA_BIN, "usage: dp-a-dpa"},
        {DPA_A_DP_BIN, "usage: dpa-a-dp"},
        {SD_VOXCAT_BIN, "usage: sd_voxcat "},
#ifdef VOXCAT_SERVEUR_BIN
        {VOXCAT_SERVEUR_BIN, "usage : voxcat-serveur "},
#endif
#ifdef PUPITRE_BIN
        {PUPITRE_BIN, "usage: pupitre"},
#endif
    };
    for (const auto& c : cas)
        for (const char* option : {"--help", "-h"}) {
            essai::Dossier d;
            const auto r = essai::lancer(c.programme, {option}, d.chemin());
            EXPECT_EQ(r.statut, 0) << c.programme << " " << option << r.erreurs;
            EXPECT_EQ(r.sortie.rfind(c.usage, 0), 0u) << c.programme << " " << option << ": " << r.sortie;
            EXPECT_EQ(r.erreurs, "") << c.programme << " " << option;
            EXPECT_EQ(fichiers(d.chemin()), 0) << c.programme << " " << option;
        }
    // voxcat: "--help" is the text file's name, which cannot be opened: status 1, nothing said.
    essai::Dossier d;
    const auto r = essai::lancer(VOXCAT_BIN, {"--help"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.sortie, "");
}

}  // namespace
