// SPDX-License-Identifier: GPL-3.0-or-later
// libvoxcat from a C program and from the Python module: dire's very samples and word timings, a stop, refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

using essai::Dossier;

const std::string voixSource = VOXCAT_SOURCE_DIR "/voix/";

struct Mot {
    std::string mot;
    double debut, fin;  // seconds
};

// dire's samples (its WAV into a pipe, header left out) and its words.
std::pair<std::string, std::vector<Mot>> direAttendu(const std::string& voix, double vitesse, const std::string& texte) {
    Dossier d;
    const essai::Resultat r = essai::lancer(
        "/bin/sh",
        {"-c", "\"$0\" -v \"$1\" --vitesse \"$2\" --mots mots.json -o - \"$3\" | cat", DIRE_BIN, voix,
         std::to_string(vitesse), texte},
        d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    std::vector<Mot> mots;
    const std::string json = d.lire("mots.json");
    const std::regex m("\\{\"mot\": \"([^\"]*)\", \"debut\": ([0-9.]+), \"fin\": ([0-9.]+)\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), m); it != std::sregex_iterator(); ++it)
        mots.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
    return {r.sortie.size() > 44 ? r.sortie.substr(44) : "", mots};
}

// "DEBUT FIN MOT" lines, the times in samples or in seconds.
std::vector<Mot> lireLignes(const std::string& texte, double diviseur) {
    std::vector<Mot> mots;
    std::istringstream in(texte);
    std::string ligne;
    while (std::getline(in, ligne)) {
        std::istringstream l(ligne);
        Mot m;
        if (l >> m.debut >> m.fin && std::getline(l >> std::ws, m.mot)) mots.push_back({m.mot, m.debut / diviseur, m.fin / diviseur});
    }
    return mots;
}

void memesMots(const std::vector<Mot>& a, const std::vector<Mot>& b) {
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].mot, b[k].mot);
        EXPECT_NEAR(a[k].debut, b[k].debut, 0.0011);
        EXPECT_NEAR(a[k].fin, b[k].fin, 0.0011);
    }
}

struct Cas {
    const char* voix;
    double vitesse;
    const char* texte;
};
const Cas cas[] = {
    {"naturelle", 1, "Bonjour à tous, il fait beau."},
    {"espeak", 1.5, "Il est 12 h 30. <Où es-tu ?>"},
};

TEST(bibliotheque, un_programme_c_dit_comme_dire) {
    Dossier d;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.voix);
        const auto [son, mots] = direAttendu(c.voix, c.vitesse, c.texte);
        const essai::Resultat r =
            essai::lancer(DIRE_C_BIN, {voixSource + c.voix, std::to_string(c.vitesse), c.texte}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_TRUE(r.sortie == son) << r.sortie.size() << " octets, dire " << son.size();
        memesMots(lireLignes(r.erreurs, 44100), mots);
    }
    // Stopped from its callback: the speech ends there.
    const essai::Resultat arret =
        essai::lancer(DIRE_C_BIN, {voixSource + "naturelle", "1", "Bonjour à tous. Il fait beau. Et demain ?", "1000"}, d.chemin());
    EXPECT_EQ(arret.statut, 4);
    EXPECT_LT(arret.sortie.size(), 200000u);
    // Refusals, with voxcat's own words.
    const essai::Resultat inconnue = essai::lancer(DIRE_C_BIN, {"pas-de-voix", "1", "Oui."}, d.chemin());
    EXPECT_EQ(inconnue.statut, 1);
    EXPECT_NE(inconnue.erreurs.find("erreur: pas-de-voix n'est ni un dossier ni le nom d'une voix"), std::string::npos)
        << inconnue.erreurs;
    EXPECT_EQ(essai::lancer(DIRE_C_BIN, {voixSource + "espeak", "9", "Oui."}, d.chemin()).statut, 3);
    const essai::Resultat rien = essai::lancer(DIRE_C_BIN, {voixSource + "espeak", "1", "?!"}, d.chemin());
    EXPECT_EQ(rien.statut, 1);
    EXPECT_NE(rien.erreurs.find("rien à dire"), std::string::npos) << rien.erreurs;
}

TEST(bibliotheque, le_module_python_dit_comme_dire) {
#ifdef VOXCAT_SANITIZE
    GTEST_SKIP() << "a sanitized library cannot be loaded into a Python that is not";
#endif
    if (std::string(PYTHON_BIN).empty()) GTEST_SKIP() << "no python3 here (scripts/deps.sh test installs it)";
    Dossier d;
    setenv("VOXCAT_LIB", VOXCAT_LIB, 1);
    setenv("PYTHONPATH", PYTHON_DIR, 1);
    const std::string script =
        "import sys, voxcat\n"
        "p = voxcat.dire(sys.argv[3], voix=sys.argv[1], vitesse=float(sys.argv[2]))\n"
        "sys.stdout.buffer.write(p.echantillons.tobytes())\n"
        "assert p.taux == 44100\n"
        "for m in p.mots: print(m.debut, m.fin, m.mot, file=sys.stderr)\n"
        "try:\n"
        "    voxcat.dire('Oui.', voix='pas-de-voix')\n"
        "    sys.exit(5)\n"
        "except voxcat.ErreurVoxcat as e:\n"
        "    assert \"n'est ni un dossier\" in str(e), e\n";
    d.ecrire("essai.py", script);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.voix);
        const auto [son, mots] = direAttendu(c.voix, c.vitesse, c.texte);
        const essai::Resultat r = essai::lancer(
            PYTHON_BIN, {(d / "essai.py").string(), voixSource + c.voix, std::to_string(c.vitesse), c.texte}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        EXPECT_TRUE(r.sortie == son) << r.sortie.size() << " octets, dire " << son.size();
        memesMots(lireLignes(r.erreurs, 1), mots);
    }
}

}  // namespace
