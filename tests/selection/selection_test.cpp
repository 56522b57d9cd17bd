// SPDX-License-Identifier: GPL-3.0-or-later
// The database's reader on a small synthetic one and its faults, and the selection on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
    ASSERT_TRUE(voxcat::ecrireBase(d.chemin().string(), b, s.sons, erreur)) << erreur;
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
                                  {0, 100, 9000}, {0, n0 - 10, n0},    {1, 0, 5000},            {1, 4095, 4096},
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
    // Spoken: recording 0's stretch itself, no join, faded only at its ends.
    voxcat::Enregistrements enr(base);
    voxcat::ParoleChoisie parole;
    ASSERT_TRUE(voxcat::joindre(sel, choix, enr, parole, erreur)) << erreur;
    ASSERT_EQ(parole.son.size(), 3u * duree);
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
    EXPECT_EQ(jointe.son.size(), 2u * duree - 80);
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
