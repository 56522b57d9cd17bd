// SPDX-License-Identifier: GPL-3.0-or-later
// The committed voice: every unit well formed, laid out by scripts/layout.sh and spoken by voxcat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "outils_test.h"
#include "paire.h"
#include "rendu.h"

namespace {

using essai::Dossier;
namespace fs = essai::fs;

const fs::path voix = fs::path(VOXCAT_SOURCE_DIR) / "voix" / "espeak";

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

// The sound table the voice is built from: each unit's phonemes, or its pause in ms.
struct Ligne {
    std::string nom;
    std::vector<std::string> phonemes;
    int pause = -1;
};
std::vector<Ligne> table() {
    std::vector<Ligne> t;
    std::istringstream f(lire(voix.parent_path() / "sons.txt"));
    for (std::string l; std::getline(f, l);) {
        if (l.empty() || l[0] == '#') continue;
        std::istringstream mots(l);
        Ligne e;
        mots >> e.nom;
        for (std::string p; mots >> p;) e.phonemes.push_back(p);
        if (!e.phonemes.empty() && e.phonemes[0][0] == '_') e.pause = std::stoi(e.phonemes[0].substr(1));
        t.push_back(e);
    }
    return t;
}

TEST(voix, chaque_unite_part_du_repos_et_y_revient) {
    // The table names every pair and the space once.
    std::set<std::string> noms;
    const auto t = table();
    for (const auto& e : t) noms.insert(e.nom);
    EXPECT_EQ(t.size(), 677u);
    EXPECT_EQ(noms.size(), 677u);
    EXPECT_TRUE(noms.count("espace"));
    for (const auto& p : paires()) EXPECT_TRUE(noms.count(p)) << p;

    std::uintmax_t total = 0;
    for (const auto& e : t) {
        const std::string u = lire(voix / (e.nom + ".dp"));
        total += u.size();
        ASSERT_GE(u.size(), 2u) << e.nom;
        EXPECT_EQ(u.size() % 2, 0u) << e.nom;
        EXPECT_EQ(u.find('\xFF'), std::string::npos) << e.nom;
        if (e.pause >= 0) {
            // A pause is the rest level held for its time, one sample at least.
            for (std::size_t i = 0; i < u.size(); i += 2)
                EXPECT_EQ(static_cast<unsigned char>(u[i]), voxcat::niveauRepos) << e.nom;
            EXPECT_EQ(echantillons(u), std::max(1L, e.pause * 441L / 10)) << e.nom;
            continue;
        }
        // Ending on the rest level lets any unit follow any other.
        EXPECT_EQ(static_cast<unsigned char>(u[u.size() - 2]), voxcat::niveauRepos) << e.nom;
        // A sound, not a near-silence: some level well away from rest.
        int ecart = 0;
        for (std::size_t i = 0; i + 1 < u.size(); i += 2)
            ecart = std::max(ecart, std::abs(static_cast<unsigned char>(u[i]) - voxcat::niveauRepos));
        EXPECT_GE(ecart, 4) << e.nom;
        // A phoneme or a few of running speech: at least 10 ms, at most half a second.
        EXPECT_GE(echantillons(u), 441) << e.nom;
        EXPECT_LE(echantillons(u), 22050) << e.nom;
    }
    EXPECT_LT(total, 8u << 20);
    EXPECT_TRUE(fs::exists(voix / "exemple.txt"));
}

TEST(voix, mise_en_place_puis_toutes_les_paires_parlees) {
    Dossier d;
    const fs::path dossier = d / "travail";
    const std::string commande = "bash '" + std::string(VOXCAT_SOURCE_DIR) + "/scripts/layout.sh' '" +
                                 dossier.string() + "' '" + VOXCAT_BUILD_DIR + "' '" + voix.string() +
                                 "' >/dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0);

    // All 2,704 letter-pair names and the space unit resolve, a name in any
    // case to the lowercase unit, and the directory holds no other unit file.
    std::set<std::string> noms{" .dp"}, fichiers;
    std::string texte;
    long attendus = 2;  // the preamble
    std::map<std::string, std::pair<long, long>> ou;  // each pair's first rendering: start, samples
    for (const auto& p : paires()) {
        const std::string u = lire(voix / (p + ".dp"));
        const std::string A(1, static_cast<char>(p[0] - 32)), B(1, static_cast<char>(p[1] - 32));
        ou[p] = {attendus, echantillons(u)};
        for (const std::string& nom : {p, A + p[1], p[0] + B, A + B}) {
            EXPECT_EQ(lire(dossier / (nom + ".dp")), u) << nom;
            noms.insert(nom + ".dp");
            texte += nom;
            attendus += echantillons(u);
        }
        texte += ' ';
        attendus += echantillons(lire(voix / "espace.dp"));
    }
    EXPECT_EQ(lire(dossier / " .dp"), lire(voix / "espace.dp"));
    for (const auto& f : fs::directory_iterator(dossier))
        if (f.path().extension() == ".dp") fichiers.insert(f.path().filename());
    EXPECT_EQ(fichiers.size(), 2705u);
    EXPECT_TRUE(fichiers == noms);

    std::ofstream(dossier / "tout.txt") << texte;
    const auto r = essai::lancer(dossier / "temps" / "voxcat", {"tout.txt"}, dossier);
    ASSERT_EQ(r.statut, 0) << r.sortie.substr(r.sortie.size() > 300 ? r.sortie.size() - 300 : 0);
    const essai::Son son = essai::lireSon(dossier / "rendu1.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_EQ(son.trames, attendus);
    ASSERT_EQ(static_cast<long>(son.echantillons.size()), attendus);

    // Every unit plays as loud as in running speech: the loudest near full
    // scale, the softest consonant still well above the coding hiss. Silence
    // at its ends would be a gap inside a word; only a voiceless stop's
    // closure, up to 70 ms, opens a unit with it.
    int plusFort = 0;
    std::map<std::string, int> cretes;
    for (const auto& e : table()) {
        if (e.pause >= 0) continue;
        const auto [debut, n] = ou[e.nom];
        const std::int16_t* x = &son.echantillons[debut];
        int c = 0;
        for (long i = 0; i < n; ++i) c = std::max(c, std::abs(static_cast<int>(x[i])));
        cretes[e.nom] = c;
        plusFort = std::max(plusFort, c);
    }
    EXPECT_GT(plusFort, 20000);
    for (const auto& [nom, c] : cretes) {
        EXPECT_GT(c, plusFort / 30) << nom;
        const auto [debut, n] = ou[nom];
        const std::int16_t* x = &son.echantillons[debut];
        long avant = 0, apres = 0;
        while (avant < n && std::abs(x[avant]) < plusFort / 100) ++avant;
        while (apres < n && std::abs(x[n - 1 - apres]) < plusFort / 100) ++apres;
        EXPECT_LE(avant, 70 * 441 / 10) << nom;
        EXPECT_LE(apres, 20 * 441 / 10) << nom;
    }

    // The sample text, as the README's command speaks it: a few seconds of sound.
    const auto exemple = essai::lancer(dossier / "temps" / "voxcat", {"temps/vocal.txt"}, dossier);
    ASSERT_EQ(exemple.statut, 0);
    const essai::Son parle = essai::lireSon(dossier / "rendu1.wav");
    ASSERT_TRUE(parle.lu);
    EXPECT_GT(parle.trames, 3 * 44100);
    EXPECT_LT(parle.trames, 30 * 44100);
}

}  // namespace
