// SPDX-License-Identifier: GPL-3.0-or-later
// The database's reader on a small synthetic one and its faults, and the selection on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base.h"
#include "epeler.h"
#include "fichier.h"
#include "outils_test.h"
#include "selection.h"

namespace {

using essai::Dossier;

constexpr int taux = 16000;
constexpr int duree = 1600;  // samples a phone: 100 ms

// Recordings of phonemes, each a tone of its own: the phones follow each
// other 100 ms apart, voiced ones at f0 with their period marks.
struct Synthese {
    voxcat::BaseVoix base;
    std::string sons;
};

Synthese synthetiser(const std::vector<std::vector<std::string>>& enregistrements, double f0 = 200) {
    Synthese s;
    s.base.frequence = taux;
    s.base.gain = 1;
    for (std::size_t r = 0; r < enregistrements.size(); ++r) {
        const auto& noms = enregistrements[r];
        voxcat::EnregistrementBase e;
        e.octet = s.sons.size();
        e.premierPhone = static_cast<std::uint32_t>(s.base.phones.size());
        e.premiereMarque = static_cast<std::uint32_t>(s.base.marques.size());
        std::vector<std::int16_t> x;
        for (std::size_t k = 0; k < noms.size(); ++k) {
            int n = s.base.numero(noms[k]);
            if (n < 0) {
                n = static_cast<int>(s.base.noms.size());
                s.base.noms.push_back(noms[k]);
            }
            voxcat::PhoneBase p;
            p.nom = static_cast<std::uint16_t>(n);
            p.debut = static_cast<std::uint32_t>(x.size());
            p.fin = p.debut + duree;
            const bool voise = noms[k] != "_" && noms[k] != "t";
            p.drapeaux = k > 0 && noms[k - 1] == "_" ? voxcat::PhoneBase::debutMot : 0;
            for (int c = 0; c < 2; ++c) {
                p.f0[c] = voise ? static_cast<float>(f0) : 0;
                p.niveau[c] = noms[k] == "_" ? 0 : 60;
            }
            for (int i = 0; i < duree; ++i) {
                const double t = static_cast<double>(i) / taux;
                x.push_back(static_cast<std::int16_t>(noms[k] == "_" ? 0 : 8000 * std::sin(2 * M_PI * f0 * (r + 1) * t)));
            }
            if (voise)
                for (int i = 0; i < duree; i += static_cast<int>(taux / f0))
                    s.base.marques.push_back(p.debut + static_cast<std::uint32_t>(i));
            s.base.phones.push_back(p);
        }
        std::string flac, erreur;
        EXPECT_TRUE(voxcat::coderFlac(x, taux, flac, erreur)) << erreur;
        e.octets = static_cast<std::uint32_t>(flac.size());
        e.echantillons = static_cast<std::uint32_t>(x.size());
        e.phones = static_cast<std::uint32_t>(noms.size());
        e.marques = static_cast<std::uint32_t>(s.base.marques.size()) - e.premiereMarque;
        s.sons += flac;
        s.base.enregistrements.push_back(e);
    }
    return s;
}

std::vector<voxcat::PhonemeLu> suite(const std::vector<std::string>& noms) {
    std::vector<voxcat::PhonemeLu> v;
    for (std::size_t k = 0; k < noms.size(); ++k) v.push_back({noms[k], k == 0});
    return v;
}

const std::vector<std::vector<std::string>> enregistrements = {
    {"_", "a", "t", "a", "_"},       // 0: the whole stretch, contiguous
    {"_", "a", "t", "i", "_"},       // 1
    {"_", "i", "t", "a", "_"},       // 2
    {"_", "i", "t", "i", "_"},       // 3
    {"_", "a", "_"},                 // 4
};

TEST(base, ecrite_puis_relue_a_l_identique) {
    Dossier d;
    const Synthese s = synthetiser(enregistrements);
    std::string erreur;
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
    voxcat::BaseVoix lue;
    ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), lue, erreur)) << erreur;
    EXPECT_EQ(voxcat::ecrireIndex(lue), voxcat::ecrireIndex(s.base));
    std::vector<float> son;
    ASSERT_TRUE(voxcat::lireEnregistrement(lue, 3, son, erreur)) << erreur;
    ASSERT_EQ(son.size(), 5u * duree);
    EXPECT_NEAR(son[duree + 10], 8000 * std::sin(2 * M_PI * 800 * 10.0 / taux) / 32768, 1e-4);

    // A voice without a database has none, and that is no fault.
    Dossier vide;
    EXPECT_TRUE(voxcat::chargerBase(vide.chemin().string(), lue, erreur)) << erreur;
    EXPECT_TRUE(lue.vide());
}

// Each fault of the files, the reason the reader gives, naming the file.
TEST(base, refuse_ce_qui_ne_va_pas_en_nommant_le_fichier) {
    const Synthese s = synthetiser(enregistrements);
    const std::string index = voxcat::ecrireIndex(s.base);
    const std::size_t entete = index.find('\n') + 1;
    const auto modifie = [&](std::size_t ou, const std::string& octets) {
        std::string x = index;
        x.replace(ou, octets.size(), octets);
        return x;
    };
    // Where the first phone lies: after the header, the names and the recordings.
    std::size_t phones = entete + 4 + 4 + 4;
    for (const auto& n : s.base.noms) phones += 1 + n.size();
    phones += 12 + s.base.enregistrements.size() * 32;
    const std::size_t marques = phones + s.base.phones.size() * 124;
    const std::string grand = essai::octets({0xFF, 0xFF, 0xFF, 0x7F});
    struct Cas {
        std::string quoi, index, sons, raison;
    };
    const std::vector<Cas> cas = {
        {"autre chose", "RIFF....WAVE", s.sons, "pas un index de base de sons"},
        {"version", "voxcat-base 2\n" + index.substr(entete), s.sons, "version 2 inconnue"},
        {"tronqué", index.substr(0, index.size() - 3), s.sons, "tronqué"},
        {"en trop", index + "x", s.sons, "en trop"},
        {"sons tronqués", index, s.sons.substr(0, s.sons.size() - 1), "sort de base.sons"},
        {"sons en trop", index, s.sons + "x", "ne correspond pas"},
        {"phone hors de l'enregistrement", modifie(phones + 8, grand), s.sons, "le phonème 0 sort"},
        {"nom inconnu", modifie(phones, essai::octets({0x40, 0})), s.sons, "le phonème 0 sort"},
        {"marque hors de l'enregistrement", modifie(marques, grand), s.sons, "la marque 0 sort"},
        {"nombre qui n'en est pas", modifie(phones + 12, essai::octets({0, 0, 0xC0, 0x7F})), s.sons, "le phonème 0"},
        {"plus de phones que d'octets", modifie(phones - 12 - 32 * 5 + 4, grand), s.sons, "tronqué"},
    };
    for (const auto& c : cas) {
        Dossier d;
        d.ecrire("base.index", c.index);
        d.ecrire("base.sons", c.sons);
        voxcat::BaseVoix b;
        std::string erreur;
        EXPECT_FALSE(voxcat::chargerBase(d.chemin().string(), b, erreur)) << c.quoi;
        EXPECT_NE(erreur.find("Ce fichier ne va pas " + (d / "base.index").string()), std::string::npos) << c.quoi << ": " << erreur;
        EXPECT_NE(erreur.find(c.raison), std::string::npos) << c.quoi << ": " << erreur;
        EXPECT_TRUE(b.vide()) << c.quoi;
    }
    // What the index says of lengths, bounded before anything is decoded: a
    // recording said to last 18.6 hours (16-bit, 16 kHz: 2.1 GB), one said
    // to decode to more samples per byte than FLAC gives speech, a phone of
    // 10.5 s in an 11 s recording.
    const std::size_t echantillons0 = phones - 32 * s.base.enregistrements.size() + 12;
    const auto u32 = [](std::uint32_t v) {
        return essai::octets({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                              static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
    };
    const Synthese longue = synthetiser({std::vector<std::string>(110, "a")});
    std::string indexLong = voxcat::ecrireIndex(longue.base);
    const std::size_t phonesLong = indexLong.size() - longue.base.marques.size() * 4 - 110 * 124;
    indexLong.replace(phonesLong + 8, 4, u32(168000));
    const std::vector<Cas> longueurs = {
        {"18,6 heures", modifie(echantillons0, u32(1071360000)), s.sons, "plus qu'un enregistrement n'en tient"},
        {"trop d'échantillons par octet", modifie(echantillons0, u32(64 * s.base.enregistrements[0].octets + 1)),
         s.sons, "plus qu'un enregistrement n'en tient"},
        {"phone de 10,5 s", indexLong, longue.sons, "le phonème 0 sort"},
    };
    for (const auto& c : longueurs) {
        Dossier d;
        d.ecrire("base.index", c.index);
        d.ecrire("base.sons", c.sons);
        voxcat::BaseVoix b;
        std::string erreur;
        EXPECT_FALSE(voxcat::chargerBase(d.chemin().string(), b, erreur)) << c.quoi;
        EXPECT_NE(erreur.find(c.raison), std::string::npos) << c.quoi << ": " << erreur;
    }
    {
        // The 11 s recording itself, its phones 100 ms, is read.
        Dossier d;
        d.ecrire("base.index", voxcat::ecrireIndex(longue.base));
        d.ecrire("base.sons", longue.sons);
        voxcat::BaseVoix b;
        std::string erreur;
        EXPECT_TRUE(voxcat::chargerBase(d.chemin().string(), b, erreur)) << erreur;
    }
    // One file without the other.
    for (const char* seul : {"base.index", "base.sons"}) {
        Dossier d;
        d.ecrire(seul, seul == std::string("base.index") ? index : s.sons);
        voxcat::BaseVoix b;
        std::string erreur;
        EXPECT_FALSE(voxcat::chargerBase(d.chemin().string(), b, erreur)) << seul;
        EXPECT_NE(erreur.find("absent"), std::string::npos) << erreur;
    }
    // A stream that decodes to another length than the index says.
    Dossier d;
    voxcat::BaseVoix b = s.base;
    b.enregistrements[0].echantillons += 1;
    std::string erreur;
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
    d.ecrire("base.index", voxcat::ecrireIndex(b));
    ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), b, erreur)) << erreur;
    std::vector<float> son;
    EXPECT_FALSE(voxcat::lireEnregistrement(b, 0, son, erreur));
    EXPECT_NE(erreur.find((d / "base.sons").string()), std::string::npos) << erreur;
}

// Stretches of recordings read where they lie, against the whole recording
// decoded: across the blocks the decoding seeks to, at both ends, empty;
// through the cache of decoded blocks at several bounds.
TEST(base, un_extrait_se_lit_comme_l_enregistrement_entier) {
    // Noise, so that a stretch read a period or a block away differs.
    const std::uint32_t bloc = voxcat::Enregistrements::echantillonsBloc;
    voxcat::BaseVoix base;
    base.frequence = taux;
    base.gain = 0.5f;
    base.noms = {"a"};
    std::string sons, erreur;
    std::uint32_t graine = 1;
    std::vector<std::int16_t> codes[2];
    for (std::uint32_t n : {3 * bloc + 1000, 5000u}) {
        std::vector<std::int16_t>& x = codes[base.enregistrements.size()];
        x.resize(n);
        for (auto& v : x) {
            graine = graine * 1103515245u + 12345u;
            v = static_cast<std::int16_t>(static_cast<int>(graine >> 16) % 20000 - 10000);
        }
        std::string flac;
        ASSERT_TRUE(voxcat::coderFlac(x, taux, flac, erreur)) << erreur;
        voxcat::EnregistrementBase e;
        e.octet = sons.size();
        e.octets = static_cast<std::uint32_t>(flac.size());
        e.echantillons = n;
        e.premierPhone = static_cast<std::uint32_t>(base.phones.size());
        e.phones = 1;
        base.enregistrements.push_back(e);
        voxcat::PhoneBase p;
        p.fin = n;
        base.phones.push_back(p);
        sons += flac;
    }
    Dossier d;
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), base, sons, erreur)) << erreur;
    ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), base, erreur)) << erreur;
    // Whole, at full scale 32768 with the gain.
    std::vector<float> entiers[2];
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(voxcat::lireEnregistrement(base, i, entiers[i], erreur)) << erreur;
        ASSERT_EQ(entiers[i].size(), codes[i].size());
        for (std::size_t k = 0; k < codes[i].size(); ++k) ASSERT_EQ(entiers[i][k], codes[i][k] * 0.5f / 32768) << k;
    }
    const std::uint32_t n0 = base.enregistrements[0].echantillons;
    struct Cas {
        std::size_t i;
        std::uint32_t debut, fin;
    };
    const std::vector<Cas> cas = {{0, 0, 0},       {0, 0, n0},         {0, bloc - 1, bloc + 1}, {0, bloc, 2 * bloc},
                                  {0, 100, 2 * bloc + 808}, {0, n0 - 10, n0},    {1, 0, 5000},            {1, 4095, 4096},
                                  {0, 2 * bloc + 7, 3 * bloc + 999}};
    for (const Cas& c : cas) {
        std::vector<std::int16_t> extrait;
        ASSERT_TRUE(voxcat::lireExtrait(base, c.i, c.debut, c.fin, extrait, erreur)) << erreur;
        EXPECT_EQ(extrait, std::vector<std::int16_t>(codes[c.i].begin() + c.debut, codes[c.i].begin() + c.fin))
            << c.i << " " << c.debut << "-" << c.fin;
    }
    // Nothing kept, one block kept, the default: the same samples, the bound held.
    for (std::size_t borne : {std::size_t{0}, std::size_t{bloc} * 2, voxcat::Enregistrements::octetsParDefaut}) {
        voxcat::Enregistrements enr(base, borne);
        for (int tour = 0; tour < 2; ++tour)
            for (const Cas& c : cas) {
                std::vector<float> son;
                ASSERT_TRUE(enr.lire(c.i, c.debut, c.fin, son, erreur)) << erreur;
                ASSERT_EQ(son, std::vector<float>(entiers[c.i].begin() + c.debut, entiers[c.i].begin() + c.fin))
                    << borne << ": " << c.i << " " << c.debut << "-" << c.fin;
                EXPECT_LE(enr.octets(), borne);
            }
    }
    // What was decoded once is not decoded again: with base.sons gone, the
    // blocks kept still read, and one never read fails naming the file.
    voxcat::Enregistrements enr(base);
    std::vector<float> son;
    ASSERT_TRUE(enr.lire(0, 10, bloc + 10, son, erreur)) << erreur;
    d.ecrire("base.sons", "");
    EXPECT_TRUE(enr.lire(0, 0, 2 * bloc, son, erreur)) << erreur;
    EXPECT_FALSE(enr.lire(1, 0, 10, son, erreur));
    EXPECT_NE(erreur.find((d / "base.sons").string()), std::string::npos) << erreur;
    // A stretch outside its recording, or a recording that is not there.
    d.ecrire("base.sons", sons);
    for (const Cas& c : std::vector<Cas>{{0, 0, n0 + 1}, {0, 10, 5}, {2, 0, 1}}) {
        erreur.clear();
        EXPECT_FALSE(enr.lire(c.i, c.debut, c.fin, son, erreur)) << c.i << " " << c.debut << "-" << c.fin;
        EXPECT_NE(erreur.find((d / "base.sons").string()), std::string::npos) << erreur;
    }
}

TEST(selection, le_passage_contigu_l_emporte) {
    Dossier d;
    const Synthese s = synthetiser(enregistrements);
    std::string erreur;
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
    voxcat::BaseVoix base;
    ASSERT_TRUE(voxcat::chargerBase(d.chemin().string(), base, erreur)) << erreur;
    const voxcat::Selecteur sel(base);
    const auto choix = sel.choisir(suite({"a", "t", "a"}));
    EXPECT_EQ(choix, (std::vector<std::int32_t>{1, 2, 3}));
    // Spoken: recording 0's stretch itself, no join, faded only at its ends,
    // with the 10 ms of its pause that show its sound is over.
    voxcat::Enregistrements enr(base);
    voxcat::ParoleChoisie parole;
    ASSERT_TRUE(voxcat::joindre(sel, choix, enr, parole, erreur)) << erreur;
    ASSERT_EQ(parole.son.size(), 3u * duree + taux / 100);
    std::vector<float> x;
    ASSERT_TRUE(voxcat::lireEnregistrement(base, 0, x, erreur)) << erreur;
    for (std::size_t k = 100; k + 100 < parole.son.size(); ++k) ASSERT_EQ(parole.son[k], x[duree + k]) << k;
    EXPECT_EQ(parole.fins, (std::vector<std::size_t>{duree, 2 * duree, 3 * duree}));

    // Where another recording holds the whole, that one.
    EXPECT_EQ(sel.choisir(suite({"a", "t", "i"})), (std::vector<std::int32_t>{6, 7, 8}));
    // Two voiced phones of different recordings: cut at the period mark of
    // each side nearest the boundary (the i's last one, a period before its
    // end, as the t after it is unvoiced; the a's first), and overlapped
    // over one period (80 samples at 200 Hz) from there.
    voxcat::ParoleChoisie jointe;
    ASSERT_TRUE(voxcat::joindre(sel, {16, 13}, enr, jointe, erreur)) << erreur;
    EXPECT_EQ(jointe.son.size(), 2u * duree - 80 + taux / 100);
    EXPECT_EQ(jointe.fins, (std::vector<std::size_t>{duree - 80, 2u * duree - 80}));
    EXPECT_EQ(jointe.marques.size(), 2u * duree / 80 - 1);
}

TEST(selection, le_cout_cible_prefere_le_bon_contexte) {
    const Synthese s = synthetiser(enregistrements);
    const voxcat::Selecteur sel(s.base);
    // The t between two a (recording 0, phone 2) against the t between two i (recording 3, phone 17).
    const auto ata = suite({"a", "t", "a"}), iti = suite({"i", "t", "i"});
    EXPECT_LT(sel.coutCible(ata, 1, 2), sel.coutCible(ata, 1, 17));
    EXPECT_LT(sel.coutCible(iti, 1, 17), sel.coutCible(iti, 1, 2));
    // Before a pause (the stretch's end) or not: the lone a of recording 4
    // for a stretch that ends on it, recording 0's first a otherwise.
    const auto a = suite({"a"});
    EXPECT_LT(sel.coutCible(a, 0, 21), sel.coutCible(a, 0, 3));
    const auto at = suite({"a", "t"});
    EXPECT_LT(sel.coutCible(at, 0, 1), sel.coutCible(at, 0, 21));
    // Contiguous phones join for nothing; others pay at least the flat cost.
    EXPECT_EQ(sel.coutJointure(1, 2), 0);
    EXPECT_GE(sel.coutJointure(1, 12), voxcat::PoidsSelection{}.jointure);
    EXPECT_EQ(sel.choisir(iti), (std::vector<std::int32_t>{16, 17, 18}));
}

// One recording of phones of given lengths (samples), its sound given sample by sample.
Synthese enregistrement(const std::vector<std::pair<std::string, std::uint32_t>>& phones,
                        const std::function<double(std::uint32_t)>& son) {
    Synthese s;
    s.base.frequence = taux;
    s.base.gain = 1;
    voxcat::EnregistrementBase e;
    std::vector<std::int16_t> x;
    for (const auto& [nom, longueur] : phones) {
        int n = s.base.numero(nom);
        if (n < 0) {
            n = static_cast<int>(s.base.noms.size());
            s.base.noms.push_back(nom);
        }
        voxcat::PhoneBase p;
        p.nom = static_cast<std::uint16_t>(n);
        p.debut = static_cast<std::uint32_t>(x.size());
        p.fin = p.debut + longueur;
        for (int c = 0; c < 2; ++c) p.niveau[c] = nom == "_" ? 0 : 60;
        s.base.phones.push_back(p);
        for (std::uint32_t k = 0; k < longueur; ++k) x.push_back(static_cast<std::int16_t>(son(p.debut + k)));
    }
    std::string erreur;
    EXPECT_TRUE(voxcat::coderFlac(x, taux, s.sons, erreur)) << erreur;
    e.octets = static_cast<std::uint32_t>(s.sons.size());
    e.echantillons = static_cast<std::uint32_t>(x.size());
    e.phones = static_cast<std::uint32_t>(phones.size());
    s.base.enregistrements.push_back(e);
    return s;
}

// A synthetic database as a voice holds it, written and read back.
voxcat::BaseVoix charger(const Synthese& s, const Dossier& d) {
    std::string erreur;
    voxcat::BaseVoix base;
    EXPECT_TRUE(voxcat::ecrireBase(d.chemin().string(), s.base, s.sons, erreur)) << erreur;
    EXPECT_TRUE(voxcat::chargerBase(d.chemin().string(), base, erreur)) << erreur;
    return base;
}

double decibels(const float* x, std::size_t n) {
    double e = 0;
    for (std::size_t k = 0; k < n; ++k) e += static_cast<double>(x[k]) * x[k];
    return 10 * std::log10(e / n + 1e-20);
}

// A phrase's last sound dies away in the pause the aligner gives it: the
// stretch runs on into its recording's pause until it does, and stops
// before another sound (a breath) that the pause holds after it.
TEST(selection, une_fin_de_mot_n_est_pas_coupee) {
    constexpr std::uint32_t a = 1600, pause = 4800;  // 100 ms of a, 300 ms of pause
    const double fin = 2 * duree + a;                 // where the a's sound ends for the aligner
    const Synthese s = enregistrement({{"_", duree}, {"i", duree}, {"a", a}, {"_", pause}}, [&](std::uint32_t k) {
        const double t = static_cast<double>(k) / taux;
        if (k < duree) return 0.0;
        double v = 8000 * std::sin(2 * M_PI * 200 * t);
        if (k >= fin) v *= std::exp(-(k - fin) / (0.012 * taux));  // 12 ms a neper: 60 dB in 83 ms
        if (k >= fin + 0.15 * taux && k < fin + 0.25 * taux) v += 3000 * std::sin(2 * M_PI * 1500 * t);  // a breath
        return v;
    });
    Dossier d;
    const voxcat::BaseVoix base = charger(s, d);
    const voxcat::Selecteur sel(base);
    const auto choix = sel.choisir(suite({"i", "a"}));
    ASSERT_EQ(choix, (std::vector<std::int32_t>{1, 2}));
    voxcat::Enregistrements enr(base);
    voxcat::ParoleChoisie parole;
    std::string erreur;
    ASSERT_TRUE(voxcat::joindre(sel, choix, enr, parole, erreur)) << erreur;
    // On past the aligned end until some 45 dB under the a (60 ms), well before the breath.
    const double apres = (static_cast<double>(parole.son.size()) - (duree + a)) / taux;
    EXPECT_GT(apres, 0.05);
    EXPECT_LT(apres, 0.1);
    // Its last 10 ms as quiet as the threshold: cut at the first quiet 5 ms, they held a decay 40 dB under.
    const std::size_t dix = taux / 100;
    EXPECT_LT(decibels(&parole.son[parole.son.size() - dix], dix) - decibels(&parole.son[duree], dix), -44);
    // The phone ends where the aligner put it; only the sound runs on.
    EXPECT_EQ(parole.fins, (std::vector<std::size_t>{duree, duree + a}));
}

// A pause shorter than a speaker makes (the few ms the aligner gives a break
// she did not take) parts nothing: the phones on either side are one stretch.
TEST(selection, une_pause_trop_breve_ne_separe_rien) {
    const Synthese s = enregistrement({{"_", duree}, {"a", duree}, {"_", 160}, {"i", duree}, {"_", duree}},
                                      [](std::uint32_t k) {
                                          const bool parle = k >= duree && k < 3 * duree + 160;
                                          return parle ? 4000 * std::sin(2 * M_PI * 200.0 * k / taux) : 0.0;
                                      });
    Dossier d;
    const voxcat::BaseVoix base = charger(s, d);
    const voxcat::Selecteur sel(base);
    EXPECT_EQ(sel.suivant(1), 3);
    EXPECT_EQ(sel.precedent(3), 1);
    EXPECT_EQ(sel.coutJointure(1, 3), 0);
    // Neither is phrase-final: a stretch that ends on the a costs the pause it lacks.
    EXPECT_GT(sel.coutCible(suite({"a"}), 0, 1), voxcat::PoidsSelection{}.finGroupe - 1e-9);
    voxcat::Enregistrements enr(base);
    voxcat::ParoleChoisie parole;
    std::string erreur;
    ASSERT_TRUE(voxcat::joindre(sel, sel.choisir(suite({"a", "i"})), enr, parole, erreur)) << erreur;
    EXPECT_EQ(parole.son.size(), 2u * duree + 160 + taux / 100);
}

// A phone the aligner laid on silence (its edges far under its phoneme's)
// is no candidate: said, it would be a hole in the word. A phoneme that has
// nothing else still has it, and inside its own recording's stretch, where
// its neighbours hold its sound, it is said as recorded.
TEST(selection, un_phone_pose_sur_le_silence_n_est_pas_dit) {
    Synthese s = synthetiser(enregistrements);
    const float silence = static_cast<float>(60 - voxcat::PoidsSelection{}.muet - 5);
    // The a of recording 4, alone between pauses: the best placed for an a said alone.
    const std::uint32_t seul = s.base.enregistrements[4].premierPhone + 1;
    for (float& n : s.base.phones[seul].niveau) n = silence;
    // Every i.
    const int i = s.base.numero("i");
    for (voxcat::PhoneBase& p : s.base.phones)
        if (p.nom == i) p.niveau[0] = p.niveau[1] = silence;
    // The t of recording 0, between its two a.
    for (float& n : s.base.phones[2].niveau) n = silence;
    Dossier d;
    const voxcat::BaseVoix base = charger(s, d);
    const voxcat::Selecteur sel(base);
    EXPECT_EQ(sel.choisir(suite({"a", "t", "a"})), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_NE(sel.choisir(suite({"t"}))[0], 2);
    const auto a = sel.choisir(suite({"a"}));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_GE(a[0], 0);
    EXPECT_NE(static_cast<std::uint32_t>(a[0]), seul);
    EXPECT_EQ(base.noms[base.phones[a[0]].nom], "a");
    const auto ii = sel.choisir(suite({"i"}));
    ASSERT_EQ(ii.size(), 1u);
    ASSERT_GE(ii[0], 0);
    EXPECT_EQ(static_cast<int>(base.phones[ii[0]].nom), i);
}

// Pauses carry the recordings' floor: the steady one of their long pauses,
// not one with a breath in it, looped for as long as a pause lasts.
TEST(selection, une_pause_porte_le_fond_de_la_salle) {
    std::uint32_t graine = 1;
    const auto bruit = [&] {
        graine = graine * 1103515245u + 12345u;
        return static_cast<double>((graine >> 16) % 121) - 60;  // about -58 dB
    };
    constexpr std::uint32_t longue = 8000;  // 500 ms
    const Synthese s = enregistrement(
        {{"_", duree}, {"a", duree}, {"_", longue}, {"a", duree}, {"_", longue}, {"a", duree}, {"_", duree}},
        [&](std::uint32_t k) {
            const bool parle = (k >= duree && k < 2 * duree) || (k >= 2 * duree + longue && k < 3 * duree + longue) ||
                               (k >= 3 * duree + 2 * longue && k < 4 * duree + 2 * longue);
            if (parle) return 8000 * std::sin(2 * M_PI * 200.0 * k / taux);
            // A breath in the second long pause.
            const long souffle = static_cast<long>(k) - (3 * duree + longue + longue / 2);
            return bruit() + (souffle >= 0 && souffle < 1600 ? 2000 * std::sin(0.9 * k) : 0.0);
        });
    Dossier d;
    const voxcat::BaseVoix base = charger(s, d);
    const voxcat::Selecteur sel(base);
    voxcat::Enregistrements enr(base);
    std::vector<float> fond;
    std::string erreur;
    ASSERT_TRUE(voxcat::fondDeSalle(sel, enr, fond, erreur)) << erreur;
    ASSERT_GE(fond.size(), static_cast<std::size_t>(0.3 * taux));
    float crete = 0;
    for (float v : fond) crete = std::max(crete, std::fabs(v));
    EXPECT_LT(crete, 100.0f / 32768);
    EXPECT_GT(crete, 30.0f / 32768);
    // A pause three times as long as the floor: its level all along, faded in and out at its ends.
    std::vector<float> pause = {0.5f};
    voxcat::poserFond(fond, taux, 3 * fond.size(), pause);
    ASSERT_EQ(pause.size(), 1 + 3 * fond.size());
    EXPECT_EQ(pause[0], 0.5f);
    EXPECT_LT(std::fabs(pause[1]), 1e-5f);
    const double niveau = decibels(fond.data(), fond.size());
    for (std::size_t k = 1 + taux / 50; k + taux / 50 < pause.size(); k += taux / 50)
        EXPECT_NEAR(decibels(&pause[k], taux / 50), niveau, 3) << k;
    // No floor: silence.
    std::vector<float> rien;
    voxcat::poserFond({}, taux, 100, rien);
    EXPECT_EQ(rien, std::vector<float>(100, 0.0f));
}

// The floor's place, found once when the voice is built and kept in its
// marques.txt, is the one the search for it finds, and is read alone: the
// natural voice says a sentence with pauses the same with the line and
// without it. A place outside the recordings refuses the voice, the file named.
TEST(selection, le_fond_ecrit_a_la_construction_est_celui_qu_on_trouve) {
    const essai::fs::path naturelle = essai::fs::path(VOXCAT_SOURCE_DIR) / "voix" / "naturelle";
    Dossier d;
    const auto copie = [&](const std::string& nom, const std::string& marques) {
        essai::fs::create_directories(d / nom);
        for (const auto& e : essai::fs::directory_iterator(naturelle))
            if (e.path().filename() != "marques.txt")
                essai::fs::create_symlink(e.path(), d / nom / e.path().filename().string());
        d.ecrire(nom + "/marques.txt", marques);
    };
    const std::string ecrites = d.lire((naturelle / "marques.txt").string());
    ASSERT_NE(ecrites.find("\nfond "), std::string::npos);
    std::string sansFond, faux;
    for (std::size_t i = 0, f; i < ecrites.size(); i = f + 1) {
        f = ecrites.find('\n', i);
        const std::string ligne = ecrites.substr(i, f - i);
        sansFond += ligne.rfind("fond ", 0) == 0 ? "" : ligne + "\n";
        faux += ligne.rfind("fond ", 0) == 0 ? "fond 100000 0 10\n" : ligne + "\n";
    }
    copie("avec", ecrites);
    copie("sans", sansFond);
    copie("faux", faux);
    d.ecrire("texte.txt", "Bonjour à tous, il fait beau ; on sort ?");
    for (const char* v : {"avec", "sans", "faux"}) {
        const auto r = essai::lancer(DIRE_BIN, {"-v", (d / v).string(), "-o", std::string(v) + ".wav", "texte.txt"}, d.chemin());
        EXPECT_EQ(r.statut, std::string(v) == "faux" ? 1 : 0) << v << ": " << r.erreurs;
        if (std::string(v) == "faux") {
            EXPECT_NE(r.erreurs.find("marques.txt"), std::string::npos) << r.erreurs;
        }
    }
    EXPECT_EQ(essai::lireSon(d / "avec.wav").echantillons, essai::lireSon(d / "sans.wav").echantillons);
}

}  // namespace

namespace {

const std::string naturelle = std::string(VOXCAT_SOURCE_DIR) + "/voix/naturelle";

// The natural voice laid out in d/nom by links, but for the files given.
void lierVoix(const Dossier& d, const std::string& nom, const std::vector<std::string>& sauf) {
    essai::fs::create_directories(d / nom);
    for (const auto& e : essai::fs::directory_iterator(naturelle)) {
        const std::string f = e.path().filename();
        if (std::find(sauf.begin(), sauf.end(), f) == sauf.end()) essai::fs::create_symlink(e.path(), d / nom / f);
    }
}

}  // namespace

// dire on the natural voice: from its recordings; without them, from its
// units as voxcat says them; with a damaged index, nothing but the reason.
TEST(dire_selection, la_base_ses_unites_ou_un_refus) {
    Dossier d;
    const std::string texte = "Veuillez composer le numéro de nouveau.";
    d.ecrire("texte.txt", texte);
    lierVoix(d, "unites", {"base.index", "base.sons"});
    lierVoix(d, "abimee", {"base.index"});
    std::string index;
    ASSERT_TRUE(voxcat::lireEntier(naturelle + "/base.index", index));
    d.ecrire("abimee/base.index", index.substr(0, index.size() / 2));

    const auto base = essai::lancer(DIRE_BIN, {"-v", naturelle, "--monotone", "-o", "base.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(base.statut, 0) << base.erreurs;
    const auto unites = essai::lancer(DIRE_BIN, {"-v", "unites", "--monotone", "-o", "unites.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(unites.statut, 0) << unites.erreurs;
    // The units through the stage, which applies the voice's gain, as it
    // does to speech from the database at every setting.
    const auto gain = essai::lancer(DIRE_BIN, {"-v", "unites", "-o", "gain.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(gain.statut, 0) << gain.erreurs;
    const auto moitie =
        essai::lancer(DIRE_BIN, {"-v", naturelle, "--monotone", "--volume", "0.5", "-o", "moitie.wav", "texte.txt"},
                      d.chemin());
    ASSERT_EQ(moitie.statut, 0) << moitie.erreurs;
    const essai::Son s = essai::lireSon(d / "base.wav"), u = essai::lireSon(d / "unites.wav");
    const essai::Son g = essai::lireSon(d / "gain.wav"), m = essai::lireSon(d / "moitie.wav");
    ASSERT_TRUE(s.lu && u.lu && g.lu && m.lu);
    EXPECT_EQ(s.frequence, 44100);
    EXPECT_NE(s.echantillons, u.echantillons);
    // The speaker says it in about 2.5 s.
    EXPECT_GT(s.trames, 44100 * 3 / 2);
    EXPECT_LT(s.trames, 44100 * 4);
    // The units' loudness: the speech's RMS within 3 dB of theirs.
    const auto rms = [](const essai::Son& x, int seuil = 300) {
        double e = 0;
        long n = 0;
        for (std::int16_t v : x.echantillons)
            if (std::abs(v) > seuil) e += static_cast<double>(v) * v, ++n;
        return 10 * std::log10(e / std::max(1L, n));
    };
    EXPECT_NEAR(rms(s), rms(g), 3);
    // --volume 0.5 halves the amplitude of the same speech, --monotone or not.
    ASSERT_EQ(m.trames, s.trames);
    EXPECT_NEAR(rms(m, 0) - rms(s, 0), 20 * std::log10(0.5), 0.05);

    // Without the database: voxcat's own sound of the respelled text.
    std::string paires, erreur;
    ASSERT_TRUE(voxcat::epeler(texte, paires, erreur)) << erreur;
    ASSERT_EQ(essai::lancer(VOXCAT_LAYOUT_BIN, {"-v", (d / "unites").string(), "-m", VOXCAT_BIN, "p"}, d.chemin()).statut, 0);
    d.ecrire("p/texte.txt", paires);
    ASSERT_EQ(essai::lancer(VOXCAT_BIN, {"texte.txt"}, d / "p").statut, 0);
    EXPECT_TRUE(d.lire("p/rendu1.wav") == d.lire("unites.wav"));

    const auto refus = essai::lancer(DIRE_BIN, {"-v", "abimee", "-o", "abimee.wav", "texte.txt"}, d.chemin());
    EXPECT_NE(refus.statut, 0);
    EXPECT_NE(refus.erreurs.find("Ce fichier ne va pas abimee/base.index: tronqué"), std::string::npos) << refus.erreurs;
    EXPECT_FALSE(d.existe("abimee.wav"));
}

// A sentence said from the recordings: its comma's pause holds the
// recordings' floor, not digital silence, and its last word dies away.
TEST(dire_selection, la_pause_a_son_fond_et_la_fin_s_eteint) {
    Dossier d;
    d.ecrire("texte.txt", "Bonjour, il fait beau ce matin.");
    const auto r = essai::lancer(DIRE_BIN, {"-v", naturelle, "-o", "x.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const essai::Son s = essai::lireSon(d / "x.wav");
    ASSERT_TRUE(s.lu);
    const std::size_t dix = 441;
    std::vector<double> niveaux;
    for (std::size_t k = 0; k + dix <= s.echantillons.size(); k += dix) {
        double e = 0;
        for (std::size_t j = k; j < k + dix; ++j) e += static_cast<double>(s.echantillons[j]) * s.echantillons[j];
        niveaux.push_back(10 * std::log10(e / dix + 1e-3));
    }
    ASSERT_GT(niveaux.size(), 50u);
    const double crete = *std::max_element(niveaux.begin(), niveaux.end());
    // The pause: the longest run of frames 50 dB under the loudest.
    std::size_t debut = 0, longueur = 0;
    for (std::size_t k = 0; k < niveaux.size();) {
        std::size_t j = k;
        while (j < niveaux.size() && niveaux[j] < crete - 50) ++j;
        if (j - k > longueur) debut = k, longueur = j - k;
        k = j + 1;
    }
    EXPECT_GE(longueur, 15u);  // 150 ms and more
    std::size_t muets = 0;
    for (std::size_t j = (debut + 2) * dix; j < (debut + longueur - 2) * dix; ++j) muets += s.echantillons[j] == 0;
    EXPECT_LT(muets, (longueur - 4) * dix / 2) << "the pause is digital silence";
    // Its last 10 ms.
    double e = 0;
    for (std::size_t j = s.echantillons.size() - dix; j < s.echantillons.size(); ++j)
        e += static_cast<double>(s.echantillons[j]) * s.echantillons[j];
    EXPECT_LT(10 * std::log10(e / dix + 1e-3) - crete, -40);
}
