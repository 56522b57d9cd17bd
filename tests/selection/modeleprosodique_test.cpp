// SPDX-License-Identifier: GPL-3.0-or-later
// The prosody model on small hand-made databases: what its trees learn, its file's faults, its term in the search.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modeleprosodique.h"
#include "outils_test.h"
#include "selection.h"

namespace {

using essai::Dossier;

constexpr int taux = 16000;

struct PhoneFait {
    std::string nom;
    int ms = 100;
    bool accent = false;
    double f0 = 0;  // Hz all along, its period marks laid; 0 unvoiced
};

// A database of recordings without their sound (nothing here decodes
// them): each recording its phones between two pauses of 200 ms.
voxcat::BaseVoix faire(const std::vector<std::vector<PhoneFait>>& enregistrements) {
    voxcat::BaseVoix b;
    b.frequence = taux;
    for (const auto& phones : enregistrements) {
        voxcat::EnregistrementBase e;
        e.premierPhone = static_cast<std::uint32_t>(b.phones.size());
        e.premiereMarque = static_cast<std::uint32_t>(b.marques.size());
        std::vector<PhoneFait> tous = {{"_", 200}};
        tous.insert(tous.end(), phones.begin(), phones.end());
        tous.push_back({"_", 200});
        std::uint32_t t = 0;
        for (std::size_t k = 0; k < tous.size(); ++k) {
            const PhoneFait& f = tous[k];
            int n = b.numero(f.nom);
            if (n < 0) {
                n = static_cast<int>(b.noms.size());
                b.noms.push_back(f.nom);
            }
            voxcat::PhoneBase p;
            p.nom = static_cast<std::uint16_t>(n);
            p.debut = t;
            p.fin = t + static_cast<std::uint32_t>(f.ms * taux / 1000);
            p.drapeaux = static_cast<std::uint8_t>((k == 1 ? voxcat::PhoneBase::debutMot : 0) |
                                                   (f.accent ? voxcat::PhoneBase::accent : 0));
            p.f0[0] = p.f0[1] = static_cast<float>(f.f0);
            if (f.f0 > 0)
                for (double m = p.debut; m < p.fin; m += taux / f.f0) b.marques.push_back(static_cast<std::uint32_t>(m));
            b.phones.push_back(p);
            t = p.fin;
        }
        e.phones = static_cast<std::uint32_t>(tous.size());
        e.echantillons = t;
        e.marques = static_cast<std::uint32_t>(b.marques.size()) - e.premiereMarque;
        b.enregistrements.push_back(e);
    }
    return b;
}

std::vector<voxcat::PhonemeLu> suite(const std::vector<std::pair<std::string, bool>>& noms) {
    std::vector<voxcat::PhonemeLu> s;
    for (const auto& [nom, accent] : noms) {
        voxcat::PhonemeLu p;
        p.nom = nom;
        p.accent = accent;
        p.debutMot = s.empty();
        s.push_back(p);
    }
    return s;
}

// "ma ma" said as statements ending low and as questions ending high.
voxcat::BaseVoix phrasesEtQuestions(std::vector<bool>& questions) {
    std::vector<std::vector<PhoneFait>> e;
    for (int k = 0; k < 24; ++k) {
        const bool q = k % 2;
        const double fin = 200 * std::pow(2.0, (q ? 6 : -4) / 12.0);
        e.push_back({{"m", 80, false, 200}, {"a", 120, false, 200}, {"m", 80, false, 200}, {"a", 150, true, fin}});
        questions.push_back(q);
    }
    return faire(e);
}

// The vowel's middle over its recording's key, as the model says it.
float milieuDeLaFin(const voxcat::ModeleProsodie& m, const voxcat::BaseVoix& b, bool question) {
    voxcat::PlaceGroupe place;
    place.question = question;
    const auto c = voxcat::contextesVoulus(b, suite({{"m", false}, {"a", false}, {"m", false}, {"a", true}}), place);
    const voxcat::ProsodiePhone p = m.predire(c.back());
    EXPECT_EQ(p.voise, 7);
    return p.demiTons[1];
}

}  // namespace

// The melody and lengths measured on the database's phones, and a tree that
// has to ask whether the sentence asks to say how its last vowel goes.
TEST(modeleprosodique, la_fin_d_une_question_monte_celle_d_une_phrase_descend) {
    std::vector<bool> questions;
    const voxcat::BaseVoix b = phrasesEtQuestions(questions);
    const std::vector<voxcat::ProsodiePhone> mesures = voxcat::prosodieBase(b);
    ASSERT_EQ(mesures.size(), b.phones.size());
    // A question's phones: the pause, m, a, m, a, the pause. Its key is 200 Hz.
    EXPECT_EQ(mesures[6].voise, 0);
    EXPECT_NEAR(mesures[7].duree, std::log(0.08), 1e-4);
    EXPECT_EQ(mesures[8].voise, 7);
    EXPECT_NEAR(mesures[8].demiTons[1], 0, 0.1);
    EXPECT_NEAR(mesures[10].demiTons[1], 6, 0.2);
    EXPECT_NEAR(mesures[10].demiTons[0], 6, 0.01);  // the index's edge
    voxcat::ReglagesProsodie r;
    r.duree.feuilleMin = r.f0.feuilleMin = 3;
    const voxcat::ModeleProsodie m = voxcat::apprendreProsodie(b, voxcat::contextesBase(b, &questions), r);
    bool demande = false;
    for (const auto& n : m.f0.noeuds) demande |= n.feuille < 0 && n.question.trait == voxcat::traitQuestion;
    EXPECT_TRUE(demande);
    EXPECT_NEAR(milieuDeLaFin(m, b, true), 6, 0.3);
    EXPECT_NEAR(milieuDeLaFin(m, b, false), -4, 0.3);
    // Without the texts the database teaches nothing of questions: both as the mean.
    const voxcat::ModeleProsodie sans = voxcat::apprendreProsodie(b, voxcat::contextesBase(b), r);
    EXPECT_NEAR(milieuDeLaFin(sans, b, true), milieuDeLaFin(sans, b, false), 1e-6);
    // The final lengthening: the last vowel's 150 ms, not the first's 120.
    const auto c = voxcat::contextesVoulus(b, suite({{"m", false}, {"a", false}, {"m", false}, {"a", true}}), {});
    EXPECT_NEAR(std::exp(m.predire(c[1]).duree), 0.12, 0.002);
    EXPECT_NEAR(std::exp(m.predire(c[3]).duree), 0.15, 0.002);
}

// The file read back as written, and each fault refused with its reason;
// the voice's loader names the file.
TEST(modeleprosodique, le_fichier_relu_ou_refuse_en_nommant) {
    std::vector<bool> questions;
    const voxcat::BaseVoix b = phrasesEtQuestions(questions);
    voxcat::ReglagesProsodie r;
    r.duree.feuilleMin = r.f0.feuilleMin = 3;
    const voxcat::ModeleProsodie m = voxcat::apprendreProsodie(b, voxcat::contextesBase(b, &questions), r);
    ASSERT_FALSE(m.vide());
    ASSERT_GT(m.duree.noeuds.size(), 1u);
    const std::string bon = voxcat::ecrireProsodie(m);
    voxcat::ModeleProsodie lu;
    std::string raison;
    ASSERT_TRUE(voxcat::lireProsodie(bon, b, lu, raison)) << raison;
    EXPECT_EQ(voxcat::ecrireProsodie(lu), bon);

    const auto modifie = [&](const std::function<void(voxcat::ModeleProsodie&)>& f) {
        voxcat::ModeleProsodie x = m;
        f(x);
        return voxcat::ecrireProsodie(x);
    };
    voxcat::BaseVoix autre = b;
    autre.noms.push_back("o");
    const voxcat::BaseVoix* const ici = &b;
    struct Cas {
        const char* quoi;
        std::string octets;
        const voxcat::BaseVoix* base;
        const char* raison;
    };
    const std::vector<Cas> cas = {
        {"vide", "", ici, "pas un fichier"},
        {"un autre fichier", "voxcat-base 1\n" + bon.substr(bon.find('\n') + 1), ici, "pas un fichier"},
        {"une autre version", "voxcat-prosodie 2\n" + bon.substr(bon.find('\n') + 1), ici, "version"},
        {"coupé après la ligne", bon.substr(0, bon.find('\n') + 3), ici, ""},
        {"coupé dans le premier arbre", bon.substr(0, bon.find('\n') + 40), ici, ""},
        {"coupé au dernier octet", bon.substr(0, bon.size() - 1), ici, ""},
        {"un octet de trop", bon + "x", ici, "de trop"},
        {"un autre index", bon, &autre, "phonèmes"},
        {"un phonème que l'index n'a pas", modifie([](voxcat::ModeleProsodie& x) {
             x.duree.noeuds[0].question = {voxcat::traitApres, false, 40};
         }),
         ici, "que l'index n'a pas"},
        {"une durée hors de la parole", modifie([](voxcat::ModeleProsodie& x) { x.duree.centres[0] = 40; }), ici,
         "hors de la parole"},
        {"une hauteur hors de la parole", modifie([](voxcat::ModeleProsodie& x) { x.f0.centres[1] = -90; }), ici,
         "hors de la parole"},
        {"l'arbre des hauteurs à une dimension",
         modifie([](voxcat::ModeleProsodie& x) { x.f0 = x.duree; }), ici, "dimension"},
        {"sans arbre", modifie([](voxcat::ModeleProsodie& x) {
             x.duree.noeuds.clear(), x.duree.centres.clear(), x.duree.effectifs.clear();
         }),
         ici, "sans arbre"},
    };
    for (const Cas& c : cas) {
        raison.clear();
        EXPECT_FALSE(voxcat::lireProsodie(c.octets, *c.base, lu, raison)) << c.quoi;
        EXPECT_FALSE(raison.empty()) << c.quoi;
        EXPECT_NE(raison.find(c.raison), std::string::npos) << c.quoi << ": " << raison;
        EXPECT_TRUE(lu.vide()) << c.quoi;
    }

    // The voice's loader: no database, nothing asked; a database without its
    // model, or with a model of another, refused naming the file.
    Dossier d;
    std::string erreur;
    EXPECT_TRUE(voxcat::chargerProsodie(d.chemin().string(), voxcat::BaseVoix{}, lu, erreur)) << erreur;
    const std::string chemin = (d.chemin() / voxcat::fichierProsodie).string();
    EXPECT_FALSE(voxcat::chargerProsodie(d.chemin().string(), b, lu, erreur));
    EXPECT_NE(erreur.find(chemin), std::string::npos) << erreur;
    EXPECT_NE(erreur.find("absent"), std::string::npos) << erreur;
    ASSERT_TRUE(voxcat::ecrireFichierProsodie(d.chemin().string(), b, erreur)) << erreur;
    EXPECT_TRUE(voxcat::chargerProsodie(d.chemin().string(), b, lu, erreur)) << erreur;
    EXPECT_FALSE(lu.vide());
    erreur.clear();
    EXPECT_FALSE(voxcat::chargerProsodie(d.chemin().string(), autre, lu, erreur));
    EXPECT_NE(erreur.find(chemin), std::string::npos) << erreur;
}

// Stressed /a/ is long in this speaker's database, though most of her /a/
// are short and unstressed. Asked for a stressed one, the model wants it
// long, and the search takes one of the long ones; the phoneme's typical
// length (no model) takes the one stressed /a/ she said short.
TEST(modeleprosodique, le_candidat_de_la_duree_predite_gagne) {
    std::vector<std::vector<PhoneFait>> e;
    // Fewer than the search's candidates a phoneme: every one is tried.
    for (int k = 0; k < 12; ++k) e.push_back({{"t", 80}, {"a", 300, true}, {"t", 80}});
    for (int k = 0; k < 30; ++k) e.push_back({{"t", 80}, {"a", 100}, {"t", 80}});
    e.push_back({{"t", 80}, {"a", 100, true}, {"t", 80}});
    const voxcat::BaseVoix b = faire(e);
    const voxcat::ModeleProsodie m = voxcat::apprendreProsodie(b, voxcat::contextesBase(b));
    const auto voulue = suite({{"t", false}, {"a", true}, {"t", false}});
    const auto duree = [&](const std::vector<std::int32_t>& choix) {
        EXPECT_EQ(choix.size(), 3u);
        if (choix.size() != 3 || choix[1] < 0) return 0.0;
        const voxcat::PhoneBase& p = b.phones[static_cast<std::size_t>(choix[1])];
        EXPECT_TRUE(p.drapeaux & voxcat::PhoneBase::accent);
        return static_cast<double>(p.fin - p.debut) / taux;
    };
    const voxcat::Selecteur avec(b, voxcat::PoidsSelection{}, &m);
    EXPECT_NEAR(std::exp(avec.prosodieVoulue(voulue, {})[1].duree), 0.3, 0.03);
    EXPECT_DOUBLE_EQ(duree(avec.choisir(voulue)), 0.3);
    const voxcat::Selecteur sans(b);
    EXPECT_TRUE(sans.prosodieVoulue(voulue, {}).empty());
    EXPECT_DOUBLE_EQ(duree(sans.choisir(voulue)), 0.1);
}
