// SPDX-License-Identifier: GPL-3.0-or-later
// The acoustic target on a synthetic database: the occurrence nearest its group's centre wins; the groups file's faults refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acoustique.h"
#include "base.h"
#include "faute.h"
#include "fichier.h"
#include "outils_test.h"
#include "selection.h"

namespace {

using essai::Dossier;
namespace fs = std::filesystem;

constexpr int taux = 16000;
constexpr int duree = 1600;  // samples a phone

// Recordings "t a t" and "t a" (the a stretch-final), 13 of each. Every
// phone alike but the a's cepstra, all coefficients of both frames at one
// value: inside a stretch 1.0, 1.1 ... 2.1 and one at 0, stretch-final the
// same negated. Each group's centre is then ±1.43 (18.6 / 13): its nearest
// occurrence is the one at ±1.4, where the nearest to the mean of all the
// a's is the one at 0.
struct Synthese {
    voxcat::BaseVoix base;
    std::string sons;
};

Synthese synthetiser() {
    Synthese s;
    s.base.frequence = taux;
    s.base.gain = 1;
    s.base.noms = {"_", "t", "a"};
    for (int fin = 0; fin < 2; ++fin)
        for (int k = 0; k < 13; ++k) {
            const std::vector<int> noms = fin ? std::vector<int>{0, 1, 2, 0} : std::vector<int>{0, 1, 2, 1, 0};
            voxcat::EnregistrementBase e;
            e.octet = s.sons.size();
            e.premierPhone = static_cast<std::uint32_t>(s.base.phones.size());
            e.phones = static_cast<std::uint32_t>(noms.size());
            e.echantillons = static_cast<std::uint32_t>(noms.size() * duree);
            for (std::size_t i = 0; i < noms.size(); ++i) {
                voxcat::PhoneBase p;
                p.nom = static_cast<std::uint16_t>(noms[i]);
                p.debut = static_cast<std::uint32_t>(i * duree);
                p.fin = p.debut + duree;
                p.drapeaux = i == 1 ? voxcat::PhoneBase::debutMot : 0;
                const float v = noms[i] != 2 ? 0.5f : (k == 12 ? 0.0f : 1.0f + 0.1f * static_cast<float>(k)) * (fin ? -1 : 1);
                for (int c = 0; c < 2; ++c) {
                    p.f0[c] = noms[i] == 2 ? 200 : 0;
                    p.niveau[c] = noms[i] == 0 ? 0 : 60;
                    for (float& x : p.cepstre[c]) x = v;
                }
                s.base.phones.push_back(p);
            }
            // Its sound a quiet hum: only its cepstra, set above, say what it is.
            std::vector<std::int16_t> x(e.echantillons);
            for (std::size_t t = 0; t < x.size(); ++t) x[t] = static_cast<std::int16_t>(100 * std::sin(0.08 * t));
            std::string flac, erreur;
            if (!voxcat::coderFlac(x, taux, flac, erreur)) return s;
            e.octets = static_cast<std::uint32_t>(flac.size());
            s.sons += flac;
            s.base.enregistrements.push_back(e);
        }
    return s;
}

// The value of the a a choice says with, read back from its cepstrum.
float valeurChoisie(const voxcat::BaseVoix& b, const std::vector<std::int32_t>& choix) {
    for (std::int32_t c : choix)
        if (c >= 0 && b.phones[c].nom == 2) return b.phones[c].cepstre[0][0];
    return 99;
}

TEST(acoustique, l_occurrence_la_plus_proche_du_centre_de_son_groupe_l_emporte) {
    const Synthese s = synthetiser();
    Dossier d;
    std::string erreur;
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
    voxcat::BaseVoix base;
    voxcat::Acoustique a;
    ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), base, erreur)) << erreur;
    ASSERT_TRUE(voxcat::chargerAcoustique(d.chemin().string(), base, a, erreur)) << erreur;
    ASSERT_EQ(a.arbres[2].feuilles(), 2);  // the a's: inside a stretch, and at its end
    EXPECT_EQ(a.arbres[0].feuilles(), 0);  // no groups for the pause
    const voxcat::Selecteur avec(base, voxcat::PoidsSelection{}, nullptr, &a);
    voxcat::PoidsSelection sansPoids;
    sansPoids.acoustique = 0;
    const voxcat::Selecteur sans(base, sansPoids, nullptr, &a);
    const struct {
        std::vector<voxcat::PhonemeLu> suite;
        float attendue;
    } cas[] = {
        {{{"t", true}, {"a"}, {"t"}}, 1.4f},
        {{{"t", true}, {"a"}}, -1.4f},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendue);
        EXPECT_NEAR(valeurChoisie(base, avec.choisir(c.suite)), c.attendue, 1e-4);
        // Its target cost is the least of its group's; without the weight they all cost the same.
        double moins = 1e9;
        std::uint32_t meilleur = 0;
        for (std::uint32_t p = 0; p < base.phones.size(); ++p)
            if (base.phones[p].nom == 2 && avec.coutCible(c.suite, 1, p) < moins) moins = avec.coutCible(c.suite, 1, p), meilleur = p;
        EXPECT_NEAR(base.phones[meilleur].cepstre[1][5], c.attendue, 1e-4);
        for (std::uint32_t p = 0; p < base.phones.size(); ++p)
            if (base.phones[p].nom == 2 && (base.phones[p + 1].nom == 0) == (c.attendue < 0)) {
                EXPECT_DOUBLE_EQ(sans.coutCible(c.suite, 1, p), sans.coutCible(c.suite, 1, meilleur));
            }
    }
}

// The file's bytes with one fault each, and the voice missing it: refused, naming the file.
TEST(acoustique, refuse_un_fichier_fautif_en_le_nommant) {
    const Synthese s = synthetiser();
    std::string bon, erreur;
    {
        Dossier d;
        ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
        ASSERT_TRUE(voxcat::lireEntier((d / voxcat::fichierAcoustique).string(), bon));
    }
    const std::size_t entete = std::strlen("voxcat-acoustique 1\n");
    const std::size_t noms = entete + 8;                 // the phone and name counts
    const std::size_t occurrencesT = noms + 3 * 2 + 4 + 12 + 4;  // "_", "t", "a"; the pause's count, empty tree, scale
    const auto mettre = [](std::string& o, std::size_t i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) o[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const struct {
        const char* quoi;
        std::function<void(std::string&)> abimer;
        std::string raison;
    } cas[] = {
        {"absent", nullptr, voxcat::absentAReconstruire},
        {"vide", [](std::string& o) { o.clear(); }, "pas un fichier voxcat-acoustique"},
        {"version", [](std::string& o) { o[entete - 2] = '7'; }, "version 7 inconnue (celle-ci lit la 1)"},
        {"coupé", [](std::string& o) { o.resize(o.size() - 1); }, "tronqué"},
        {"coupé dans un arbre", [&](std::string& o) { o.resize(occurrencesT + 10); }, "le phonème t : tronqué"},
        {"en trop", [](std::string& o) { o += '\0'; }, "des octets en trop après les arbres"},
        {"phonèmes", [&](std::string& o) { mettre(o, entete, 100); },
         "100 phonèmes et 3 noms, l'index en a 117 et 3"},
        {"un nom", [&](std::string& o) { o[noms + 1] = 'x'; }, "le nom 0 n'est pas celui de l'index (_)"},
        {"occurrences", [&](std::string& o) { mettre(o, occurrencesT, 25); },
         "le phonème t : 25 occurrences, l'index en a 39"},
        {"dimension", [&](std::string& o) { mettre(o, occurrencesT + 4, 3); },
         "le phonème t : un arbre qui ne décrit pas ses occurrences"},
        {"nœuds", [&](std::string& o) { mettre(o, occurrencesT + 8, 2); }, "le phonème t : 2 nœuds pour 2 feuilles"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        Dossier d;
        ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
        const std::string chemin = (d.chemin() / voxcat::fichierAcoustique).string();
        std::remove(chemin.c_str());
        if (c.abimer) {
            std::string o = bon;
            c.abimer(o);
            d.ecrire(voxcat::fichierAcoustique, o);
        }
        voxcat::BaseVoix base;
        voxcat::Acoustique a;
        ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), base, erreur)) << erreur;
        EXPECT_FALSE(voxcat::chargerAcoustique(d.chemin().string(), base, a, erreur));
        EXPECT_EQ(erreur, voxcat::messageFichier(chemin, c.raison));
        EXPECT_TRUE(a.vide());
    }
    // The same index with other names: the file is another voice's.
    Synthese autre = synthetiser();
    autre.base.noms[1] = "d";
    voxcat::Acoustique a;
    std::string raison;
    EXPECT_FALSE(voxcat::lireAcoustique(bon, autre.base, a, raison));
    EXPECT_EQ(raison, "le nom 1 n'est pas celui de l'index (d)");
    // A voice of units only needs none.
    EXPECT_TRUE(voxcat::chargerAcoustique("/nonexistent", voxcat::BaseVoix{}, a, raison));
}

// dire refuses the natural voice without its groups, and says which file.
TEST(acoustique, dire_refuse_la_voix_sans_ses_groupes) {
    Dossier d;
    fs::create_directories(d / "voix");
    for (const auto& e : fs::directory_iterator(fs::path(VOXCAT_SOURCE_DIR) / "voix" / "naturelle"))
        if (e.path().filename() != voxcat::fichierAcoustique) fs::create_symlink(e.path(), d / "voix" / e.path().filename());
    const essai::Resultat r = essai::lancer(DIRE_BIN, {"-v", "voix", "-o", "x.wav", "Bonjour."}, d.chemin());
    EXPECT_NE(r.statut, 0);
    EXPECT_NE(r.erreurs.find(voxcat::messageFichier("voix/" + std::string(voxcat::fichierAcoustique), "absent")),
              std::string::npos)
        << r.erreurs;
    EXPECT_FALSE(fs::exists(d / "x.wav"));
}

}  // namespace
