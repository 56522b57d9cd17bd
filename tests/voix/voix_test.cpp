// The committed voice: every unit well formed, laid out by scripts/layout.sh and spoken by voxcat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "paire.h"
#include "rendu.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

const fs::path voix = fs::path(VOXCAT_SOURCE_DIR) / "voix";

std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> paires() {
    std::vector<std::string> v;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b) v.push_back({a, b});
    return v;
}

// Samples a unit renders to, counted with the engine's pair reader.
long echantillons(const std::string& unite) {
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    long n = 0;
    for (unsigned char o : unite)
        if (lecteur.nourrir(o)) n += voxcat::echantillonsDuCode(lecteur.force1);
    return n;
}

TEST(voix, chaque_unite_part_du_repos_et_y_revient) {
    std::uintmax_t total = 0;
    for (const auto& p : paires()) {
        const std::string u = lire(voix / (p + ".dp"));
        total += u.size();
        ASSERT_GE(u.size(), 2u) << p;
        EXPECT_EQ(u.size() % 2, 0u) << p;
        EXPECT_EQ(u.find('\xFF'), std::string::npos) << p;
        // Ending on the rest level lets any unit follow any other.
        EXPECT_EQ(static_cast<unsigned char>(u[u.size() - 2]), voxcat::niveauRepos) << p;
        // A sound, not a near-silence: some level well away from rest. Only
        // hh is silent in French.
        int ecart = 0;
        for (std::size_t i = 0; i + 1 < u.size(); i += 2)
            ecart = std::max(ecart, std::abs(static_cast<unsigned char>(u[i]) - voxcat::niveauRepos));
        if (p != "hh") {
            EXPECT_GE(ecart, 4) << p;
        }
        // A unit is a sound, not a click: at least 10 ms, at most a second.
        EXPECT_GE(echantillons(u), 441) << p;
        EXPECT_LE(echantillons(u), 44100) << p;
    }
    EXPECT_LT(total, 4u << 20);
    const std::string espace = lire(voix / "espace.dp");
    ASSERT_FALSE(espace.empty());
    for (std::size_t i = 0; i < espace.size(); i += 2) EXPECT_EQ(static_cast<unsigned char>(espace[i]), 128);
    EXPECT_TRUE(fs::exists(voix / "exemple.txt"));
}

TEST(voix, mise_en_place_puis_toutes_les_paires_parlees) {
    Dossier d;
    const fs::path dossier = d / "travail";
    const std::string commande = "bash '" + std::string(VOXCAT_SOURCE_DIR) + "/scripts/layout.sh' '" +
                                 dossier.string() + "' '" + VOXCAT_BUILD_DIR + "' >/dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0);

    // All 2,704 letter-pair names and the space unit resolve; a name in any
    // case gives the lowercase unit.
    int noms = 0;
    std::string texte;
    long attendus = 2;  // the preamble
    for (const auto& p : paires()) {
        const std::string u = lire(voix / (p + ".dp"));
        const std::string A(1, static_cast<char>(p[0] - 32)), B(1, static_cast<char>(p[1] - 32));
        for (const std::string& nom : {p, A + p[1], p[0] + B, A + B}) {
            EXPECT_EQ(lire(dossier / (nom + ".dp")), u) << nom;
            ++noms;
            texte += nom;
            attendus += echantillons(u);
        }
        texte += ' ';
        attendus += echantillons(lire(voix / "espace.dp"));
    }
    EXPECT_EQ(lire(dossier / " .dp"), lire(voix / "espace.dp"));
    EXPECT_EQ(noms + 1, 2705);

    std::ofstream(dossier / "tout.txt") << texte;
    const auto r = essai::lancer(dossier / "temps" / "voxcat", {"tout.txt"}, dossier);
    ASSERT_EQ(r.statut, 0) << r.sortie.substr(r.sortie.size() > 300 ? r.sortie.size() - 300 : 0);
    const essai::Son son = essai::lireSon(dossier / "rendu1.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_EQ(son.trames, attendus);

    // The sample text, as the README's command speaks it: a few seconds of sound.
    const auto exemple = essai::lancer(dossier / "temps" / "voxcat", {"temps/vocal.txt"}, dossier);
    ASSERT_EQ(exemple.statut, 0);
    const essai::Son parle = essai::lireSon(dossier / "rendu1.wav");
    ASSERT_TRUE(parle.lu);
    EXPECT_GT(parle.trames, 3 * 44100);
    EXPECT_LT(parle.trames, 30 * 44100);
}

}  // namespace
