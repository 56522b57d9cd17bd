// SPDX-License-Identifier: GPL-3.0-or-later
// wav-a-dp and dp-a-wav as programs: generated signals encoded, rendered back by voxcat, and bad files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "encodeur.h"
#include "mcd.h"
#include "outils_test.h"

namespace {

using essai::Dossier;

constexpr double pi = 3.14159265358979323846;
constexpr int frequence = 44100;

std::vector<double> genere(double secondes, const std::function<double(double)>& f) {
    std::vector<double> x(static_cast<std::size_t>(secondes * frequence));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = f(static_cast<double>(i) / frequence);
    return x;
}

// The rest level is heard as 128: the whole unit is coded raised by that.
constexpr double repos = 128;

// SNR after the best gain: the tool normalizes, the test need not know to what.
double snrAuGain(const std::vector<double>& x, const std::vector<std::int16_t>& y) {
    double xy = 0, xx = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        xy += x[i] * (y[i] - repos);
        xx += x[i] * x[i];
    }
    const double g = xy / xx;
    double s = 0, b = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        s += g * x[i] * g * x[i];
        b += (y[i] - repos - g * x[i]) * (y[i] - repos - g * x[i]);
    }
    return 10 * std::log10(s / b);
}

// The samples voxcat renders for the unit alone, from a working directory
// holding it as "ab.dp" and the text "ab". The two samples of the preamble,
// heard as 128, come first.
std::vector<std::int16_t> parVoxcat(const Dossier& d, const std::string& unite) {
    d.ecrire("ab.dp", unite);
    d.ecrire("texte.txt", "ab");
    const auto r = essai::lancer(VOXCAT_BIN, {"texte.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.sortie;
    const essai::Son son = essai::lireSon(d / "rendu1.wav");
    EXPECT_TRUE(son.lu);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_GE(son.echantillons.size(), 2u);
    if (son.echantillons.size() < 2) return {};
    EXPECT_EQ(son.echantillons[0], 128);
    EXPECT_EQ(son.echantillons[1], 128);
    return {son.echantillons.begin() + 2, son.echantillons.end()};
}

struct Signal {
    const char* nom;
    std::vector<double> x;
    double snrMin;   // dB after the best gain; unused for silence
};

std::vector<Signal> signaux() {
    return {
        {"sine", genere(0.3, [](double t) { return 20000 * std::sin(2 * pi * 440 * t); }), 26},
        {"chirp", genere(0.5, [](double t) { return 20000 * std::sin(2 * pi * (100 * t + 4000 * t * t)); }), 22},
        {"silence", std::vector<double>(8000, 0.0), 0},
        {"click", genere(0.1, [](double t) { return std::fabs(t - 0.05) < 0.5 / frequence ? 30000.0 : 0.0; }), 10},
    };
}

TEST(wav_a_dp, signaux_encodes_puis_rendus_par_voxcat) {
    for (const auto& s : signaux()) {
        Dossier d;
        ASSERT_TRUE(essai::ecrireSon(d / "son.wav", s.x));
        // At the default quality, without the default ceiling on bytes per
        // second: a full-scale chirp costs twice what speech does.
        const auto r = essai::lancer(WAV_A_DP_BIN, {"-q", "6", "son.wav", "ab.dp"}, d.chemin());
        ASSERT_EQ(r.statut, 0) << s.nom << r.erreurs;
        EXPECT_NE(r.sortie.find("ab.dp: "), std::string::npos) << s.nom;
        EXPECT_NE(r.sortie.find(" octets/s, SNR "), std::string::npos) << s.nom << r.sortie;
        // Standard error is no terminal here: no progress, nothing at all.
        EXPECT_EQ(r.erreurs, "") << s.nom;
        const std::string unite = d.lire("ab.dp");
        ASSERT_EQ(unite.size() % 2, 0u) << s.nom;
        ASSERT_GE(unite.size(), 2u) << s.nom;
        // Units follow each other in any order: every one ends at the rest level.
        EXPECT_EQ(static_cast<unsigned char>(unite[unite.size() - 2]), 128) << s.nom;
        for (unsigned char o : unite) EXPECT_NE(o, 255) << s.nom;

        const auto y = parVoxcat(d, unite);
        ASSERT_EQ(y.size(), s.x.size()) << s.nom;
        if (std::string(s.nom) == "silence") {
            // Silence is coded as rest throughout: no hiss, the fewest pairs.
            EXPECT_EQ(std::count(y.begin(), y.end(), 128), static_cast<long>(y.size())) << s.nom;
            EXPECT_LE(unite.size(), s.x.size() / 8) << s.nom;
        } else {
            EXPECT_GE(snrAuGain(s.x, y), s.snrMin) << s.nom;
        }
    }
}

TEST(wav_a_dp, voxcat_rend_ce_que_l_encodeur_prevoit) {
    voxcat::ReglagesEncodeur reglages;
    for (const auto& s : signaux()) {
        const std::vector<float> x(s.x.begin(), s.x.end());
        const voxcat::Unite u = voxcat::encoderUnite(x, reglages);
        Dossier d;
        const auto y = parVoxcat(d, std::string(u.octets.begin(), u.octets.end()));
        EXPECT_EQ(y, u.entendu) << s.nom;
        // The SNR it claims, computed here from what voxcat wrote.
        double signal = 0, bruit = 0;
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            signal += s.x[i] * s.x[i];
            bruit += (y[i] - repos - s.x[i]) * (y[i] - repos - s.x[i]);
        }
        if (signal > 0) {
            EXPECT_NEAR(u.snr, 10 * std::log10(signal / bruit), 1e-6) << s.nom;
        }
    }
}

TEST(wav_a_dp, formats_taux_et_canaux) {
    // A 22050 Hz stereo float file and a 24-bit FLAC come out at 44100 Hz, as long as twice
    // or as long, with the tone kept.
    const auto ton = genere(0.25, [](double t) { return 16000 * std::sin(2 * pi * 300 * t); });
    const auto ton22 = [] {
        std::vector<double> x(5512);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = 16000 * std::sin(2 * pi * 300 * i / 22050.0);
        return x;
    }();
    struct {
        const char* fichier;
        std::vector<double> x;
        int taux, format, canaux;
        std::size_t attendus;
    } cas[] = {
        {"son.wav", ton22, 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 11024},
        {"son.flac", ton, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, ton.size()},
    };
    for (const auto& c : cas) {
        Dossier d;
        ASSERT_TRUE(essai::ecrireSon(d / c.fichier, c.x, c.taux, c.format, c.canaux));
        const auto r = essai::lancer(WAV_A_DP_BIN, {c.fichier, "ab.dp"}, d.chemin());
        ASSERT_EQ(r.statut, 0) << c.fichier << r.erreurs;
        const auto y = parVoxcat(d, d.lire("ab.dp"));
        EXPECT_NEAR(static_cast<double>(y.size()), static_cast<double>(c.attendus), 4) << c.fichier;
        // The tone against its own 44100 Hz version, away from the resampler's edges.
        const std::vector<double> ref(ton.begin() + 500, ton.begin() + 10000);
        const std::vector<std::int16_t> milieu(y.begin() + 500, y.begin() + 10000);
        EXPECT_GE(snrAuGain(ref, milieu), 25) << c.fichier;
    }
}

TEST(wav_a_dp, rogner_et_qualite) {
    // 0.1 s of silence, 0.2 s of tone, 0.1 s of silence: trimming keeps the tone only.
    auto x = genere(0.4, [](double t) { return t >= 0.1 && t < 0.3 ? 12000 * std::sin(2 * pi * 500 * (t - 0.1)) : 0.0; });
    Dossier d;
    ASSERT_TRUE(essai::ecrireSon(d / "son.wav", x));
    auto r = essai::lancer(WAV_A_DP_BIN, {"--rogner", "son.wav", "ab.dp"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const auto y = parVoxcat(d, d.lire("ab.dp"));
    EXPECT_NEAR(static_cast<double>(y.size()), 0.2 * frequence, 0.002 * frequence);

    // More quality: a bigger file that sounds closer.
    const auto chirp = signaux()[1].x;
    ASSERT_TRUE(essai::ecrireSon(d / "chirp.wav", chirp));
    std::size_t taille[2];
    double snr[2];
    const char* q[2] = {"2", "10"};
    for (int i = 0; i < 2; ++i) {
        r = essai::lancer(WAV_A_DP_BIN, {"-q", q[i], "chirp.wav", "ab.dp"}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const std::string unite = d.lire("ab.dp");
        taille[i] = unite.size();
        snr[i] = snrAuGain(chirp, parVoxcat(d, unite));
    }
    EXPECT_GT(taille[1], taille[0]);
    EXPECT_GT(snr[1], snr[0] + 2);
}

// A vowel-like sound: a 140 Hz buzz through two resonances, with a pause
// before and after.
std::vector<double> voyelle(double f1, double f2) {
    std::vector<double> x(static_cast<std::size_t>(0.6 * frequence));
    double y1[2] = {}, y2[2] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / frequence;
        const double source = (i % (frequence / 140) == 0 && t > 0.1 && t < 0.5) ? 1000.0 : 0.0;
        auto resonance = [](double f, double in, double* y) {
            const double r = 0.97, c = 2 * r * std::cos(2 * pi * f / frequence);
            const double out = in + c * y[0] - r * r * y[1];
            y[1] = y[0];
            y[0] = out;
            return out;
        };
        x[i] = resonance(f2, resonance(f1, source, y1), y2);
    }
    double crete = 0;
    for (double v : x) crete = std::max(crete, std::fabs(v));
    for (double& v : x) v *= 20000 / crete;
    return x;
}

TEST(mcd, proprietes) {
    const auto a = voyelle(700, 1200), b = voyelle(300, 2300);
    const std::vector<float> fa(a.begin(), a.end()), fb(b.begin(), b.end());
    std::vector<float> quiet(fa), lente, plus;
    for (float& v : quiet) v *= 0.05f;
    for (std::size_t i = 0; i < fa.size(); ++i) lente.insert(lente.end(), 2, fa[i]);  // the same at 22050 Hz
    plus = std::vector<float>(frequence / 2, 0.0f);                                   // half a second more of pause
    plus.insert(plus.end(), fa.begin(), fa.end());
    struct {
        const char* quoi;
        const std::vector<float>& essai;
        int frequence;
        double mcdMin, mcdMax, rapport;
    } cas[] = {
        {"itself", fa, frequence, 0, 1e-9, 1},
        {"quieter: loudness does not count", quiet, frequence, 0, 1e-3, 1},
        {"longer pause: trimmed", plus, frequence, 0, 1e-3, 1},
        {"same sound at another rate", lente, 2 * frequence, 0, 1, 1},
        {"another vowel", fb, frequence, 15, 200, 1},
    };
    for (const auto& c : cas) {
        const auto d = voxcat::distanceMel(fa, frequence, c.essai, c.frequence);
        EXPECT_GE(d.mcd, c.mcdMin) << c.quoi;
        EXPECT_LE(d.mcd, c.mcdMax) << c.quoi;
        EXPECT_NEAR(d.rapportDurees, c.rapport, 0.02) << c.quoi;
    }
    // Shorter than one 25 ms frame: no distance.
    EXPECT_TRUE(std::isnan(voxcat::distanceMel(fa, frequence, std::vector<float>(100, 1000.0f), frequence).mcd));
}

TEST(wav_a_dp, mcd_affichee) {
    // The MCD it prints is that of what voxcat renders against the recording.
    const auto x = voyelle(500, 1500);
    Dossier d;
    ASSERT_TRUE(essai::ecrireSon(d / "son.wav", x));
    const auto r = essai::lancer(WAV_A_DP_BIN, {"son.wav", "ab.dp"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const auto pos = r.sortie.find(", MCD ");
    ASSERT_NE(pos, std::string::npos) << r.sortie;
    const double affichee = std::stod(r.sortie.substr(pos + 6));
    const auto y = parVoxcat(d, d.lire("ab.dp"));
    const std::vector<float> fx(x.begin(), x.end()), fy(y.begin(), y.end());
    EXPECT_NEAR(affichee, voxcat::distanceMel(fx, frequence, fy, frequence).mcd, 0.05);

    // More quality sounds closer.
    double mcd[2];
    const char* q[2] = {"2", "12"};
    for (int i = 0; i < 2; ++i) {
        const auto s = essai::lancer(WAV_A_DP_BIN, {"-q", q[i], "son.wav", "ab.dp"}, d.chemin());
        ASSERT_EQ(s.statut, 0) << s.erreurs;
        mcd[i] = std::stod(s.sortie.substr(s.sortie.find(", MCD ") + 6));
    }
    EXPECT_LT(mcd[1], mcd[0] - 3);
}

double octetsParSeconde(const std::string& sortie) {
    const auto fin = sortie.find(" octets/s");
    const auto debut = sortie.rfind(' ', fin - 1);
    return std::stod(sortie.substr(debut + 1, fin - debut - 1));
}

double mcdAffichee(const std::string& sortie) { return std::stod(sortie.substr(sortie.find(", MCD ") + 6)); }

TEST(wav_a_dp, vise_une_mcd) {
    // By default the quality is searched for the fewest bytes within an MCD:
    // each target is kept, and not by much (the search stops within 8 %
    // under, the full search a few % under the quick one), a looser target
    // spends fewer bytes, and the summary says what quality it took. On
    // speech, which is what MCD measures: a second of espeak-ng.
    Dossier d;
    const auto parle = essai::lancer("/usr/bin/espeak-ng", {"-v", "fr", "-w", "son.wav", "Bonjour à tous."}, d.chemin());
    ASSERT_EQ(parle.statut, 0) << parle.erreurs;
    std::vector<float> fx;
    std::string erreur;
    ASSERT_TRUE(voxcat::lireEnregistrement((d / "son.wav").string(), fx, erreur)) << erreur;
    voxcat::normaliser(fx, 32000);  // as wav-a-dp reads it
    std::size_t avant = SIZE_MAX;
    for (const char* cible : {"10", "14", "18"}) {
        const auto r = essai::lancer(WAV_A_DP_BIN, {"-m", cible, "son.wav", "ab.dp"}, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const double vise = std::stod(cible), mcd = mcdAffichee(r.sortie);
        EXPECT_LE(mcd, vise) << r.sortie;
        EXPECT_GE(mcd, 0.8 * vise) << r.sortie;
        EXPECT_NE(r.sortie.find(std::string(" pour MCD ") + cible + "\n"), std::string::npos) << r.sortie;
        // What it measured is what voxcat renders.
        const auto y = parVoxcat(d, d.lire("ab.dp"));
        const std::vector<float> fy(y.begin(), y.end());
        EXPECT_NEAR(mcd, voxcat::distanceMel(fx, frequence, fy, frequence).mcd, 0.05);
        const std::size_t taille = d.lire("ab.dp").size();
        EXPECT_LT(taille, avant) << cible;
        avant = taille;
    }
    // The default is such a target; -m 0 and -q code at one quality, as before.
    const auto defaut = essai::lancer(WAV_A_DP_BIN, {"son.wav", "ab.dp"}, d.chemin());
    EXPECT_NE(defaut.sortie.find(" pour MCD 10\n"), std::string::npos) << defaut.sortie;
    const auto fixe = essai::lancer(WAV_A_DP_BIN, {"-m", "0", "son.wav", "ab.dp"}, d.chemin());
    const std::string uniteFixe = d.lire("ab.dp");
    EXPECT_EQ(fixe.sortie.find("qualite"), std::string::npos) << fixe.sortie;
    essai::lancer(WAV_A_DP_BIN, {"-q", "6", "son.wav", "ab.dp"}, d.chemin());
    EXPECT_EQ(d.lire("ab.dp"), uniteFixe);  // -q 6 is the quality where the search starts
    // Under the ceiling the target gives way, and the summary says why.
    const auto serre = essai::lancer(WAV_A_DP_BIN, {"-m", "5", "son.wav", "ab.dp"}, d.chemin());
    ASSERT_EQ(serre.statut, 0) << serre.erreurs;
    EXPECT_GT(mcdAffichee(serre.sortie), 5) << serre.sortie;
    EXPECT_LE(octetsParSeconde(serre.sortie), 20000) << serre.sortie;
    EXPECT_NE(serre.sortie.find(" pour tenir 20000 octets/s"), std::string::npos) << serre.sortie;
    for (const std::vector<std::string>& faux : std::vector<std::vector<std::string>>{
             {"-m", "-1"}, {"-m", "dix"}, {"-m", "1000"}, {"-m", "10", "-q", "6"}, {"-q", "6", "-m", "8"}}) {
        auto arguments = faux;
        arguments.insert(arguments.end(), {"son.wav", "ab.dp"});
        EXPECT_EQ(essai::lancer(WAV_A_DP_BIN, arguments, d.chemin()).statut, 2) << faux[1];
    }
    // Too short to measure (under one 25 ms frame): coded at the quality
    // where the search would start.
    voxcat::ReglagesEncodeur reglages;
    const std::vector<float> court(fx.begin() + frequence / 2, fx.begin() + frequence / 2 + 600);
    const voxcat::Unite u = voxcat::encoderUnite(court, reglages);
    EXPECT_TRUE(std::isnan(u.mcd));
    EXPECT_EQ(u.qualite, reglages.qualite);
}

// One second of hiss: white noise with its energy up high, as in "s", which
// costs the most pairs of any sound.
std::vector<double> souffle() {
    std::vector<double> x(frequence);
    std::uint32_t graine = 12345;
    double avant = 0;
    for (double& v : x) {
        graine = graine * 1664525u + 1013904223u;
        const double blanc = (static_cast<double>(graine >> 8) / (1u << 24) - 0.5) * 20000;
        v = blanc - 0.9 * avant;
        avant = blanc;
    }
    return x;
}

TEST(wav_a_dp, plafond_d_octets_par_seconde) {
    // By default the unit keeps within 20000 bytes per second, the quality
    // lowered to fit; a quality asked for is kept unless a ceiling is asked
    // for too; and voxcat still renders exactly what the encoder predicted.
    Dossier d;
    ASSERT_TRUE(essai::ecrireSon(d / "son.wav", souffle()));
    struct {
        std::vector<std::string> options;
        double plafond;       // 0: none
        const char* annonce;  // what the summary says when the ceiling lowered the quality
    } cas[] = {
        {{}, 20000, ", qualite "},
        {{"-d", "12000"}, 12000, " pour tenir 12000 octets/s"},
        {{"-q", "6", "-d", "15000"}, 15000, " pour tenir 15000 octets/s"},
        {{"-q", "6"}, 0, nullptr},
        {{"-d", "0"}, 0, nullptr},
    };
    double libre = 0;
    for (const auto& c : cas) {
        auto arguments = c.options;
        arguments.insert(arguments.end(), {"son.wav", "ab.dp"});
        const auto r = essai::lancer(WAV_A_DP_BIN, arguments, d.chemin());
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const double debit = octetsParSeconde(r.sortie);
        if (c.plafond > 0) {
            EXPECT_LE(debit, c.plafond) << r.sortie;
            EXPECT_GE(debit, 0.85 * c.plafond) << r.sortie;  // lowered no further than it needs
            EXPECT_NE(r.sortie.find(c.annonce), std::string::npos) << r.sortie;
        } else {
            EXPECT_EQ(r.sortie.find("pour tenir"), std::string::npos) << r.sortie;
            libre = debit;
        }
        const std::string unite = d.lire("ab.dp");
        EXPECT_EQ(unite.size(), static_cast<std::size_t>(std::lround(debit)));  // one second
    }
    EXPECT_GT(libre, 20000);  // else this hiss shows nothing

    const std::vector<float> x = [] {
        const auto s = souffle();
        return std::vector<float>(s.begin(), s.end());
    }();
    const voxcat::Unite u = voxcat::encoderUnite(x, voxcat::ReglagesEncodeur{});
    EXPECT_LE(u.octets.size(), 20000u);
    EXPECT_LT(u.qualite, voxcat::ReglagesEncodeur{}.qualite);
    EXPECT_EQ(parVoxcat(d, std::string(u.octets.begin(), u.octets.end())), u.entendu);

    // A ceiling no unit can keep to still ends, with a unit, and says so.
    const auto r = essai::lancer(WAV_A_DP_BIN, {"-d", "100", "son.wav", "ab.dp"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("plafond de 100 octets/s non tenu"), std::string::npos) << r.sortie;
    for (const char* faux : {"-5", "vite", "1e9"})
        EXPECT_EQ(essai::lancer(WAV_A_DP_BIN, {"-d", faux, "son.wav", "ab.dp"}, d.chemin()).statut, 2) << faux;
}

TEST(wav_a_dp, avancement_sur_un_terminal) {
    // Through script(1), standard error is a terminal: the share done and the
    // time left, on one line cleared at the end; standard output as ever.
    Dossier d;
    ASSERT_TRUE(
        essai::ecrireSon(d / "son.wav", genere(3, [](double t) { return 20000 * std::sin(2 * pi * 440 * t); })));
    const auto r = essai::lancer("/usr/bin/script", {"-qec", std::string(WAV_A_DP_BIN) + " son.wav ab.dp", "/dev/null"},
                                 d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.sortie.find("\rencodage: 0 %"), 0u) << r.sortie;
    EXPECT_NE(r.sortie.find("%, encore 0 min "), std::string::npos) << r.sortie;
    EXPECT_NE(r.sortie.find("\r\033[Kab.dp: 3.000 s, "), std::string::npos) << r.sortie;
    // The search for the quality and the unit itself make one count that
    // never goes back, though it takes several passes.
    int avant = -1, vus = 0;
    for (auto i = r.sortie.find("\rencodage: "); i != std::string::npos; i = r.sortie.find("\rencodage: ", i + 1)) {
        const int part = std::stoi(r.sortie.substr(i + 11));
        EXPECT_GE(part, avant) << r.sortie;
        EXPECT_LE(part, 100);
        avant = part;
        ++vus;
    }
    EXPECT_GE(vus, 4) << r.sortie;
}

// A 0.1 s tone in "son.wav", kept to its first garder bytes (0: all of it),
// with the bytes at offset replaced: headers that are cut or that lie.
void retoucherWav(const Dossier& d, std::size_t garder, std::size_t offset, const std::string& octets) {
    ASSERT_TRUE(
        essai::ecrireSon(d / "son.wav", genere(0.1, [](double t) { return 20000 * std::sin(2 * pi * 440 * t); })));
    std::string wav = d.lire("son.wav");
    if (garder) wav.resize(garder);
    wav.replace(offset, octets.size(), octets);
    d.ecrire("son.wav", wav);
}

TEST(wav_a_dp, en_tete_qui_ment_sur_la_taille) {
    // A data size far past the end of the file: the samples that are there are encoded.
    Dossier d;
    retoucherWav(d, 0, 40, essai::octets({0x80, 0x96, 0x98, 0x00}));
    const auto r = essai::lancer(WAV_A_DP_BIN, {"son.wav", "ab.dp"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_NE(r.sortie.find("0.100 s"), std::string::npos) << r.sortie;
}

TEST(wav_a_dp, mauvaises_entrees_laissent_la_sortie) {
    struct {
        const char* quoi;
        std::function<void(const Dossier&)> prepare;
        std::vector<std::string> arguments;
        const char* nomme;   // the file the message must name
    } cas[] = {
        {"missing input", [](const Dossier&) {}, {"absent.wav", "ab.dp"}, "absent.wav"},
        {"text, not audio", [](const Dossier& d) { d.ecrire("son.wav", "bonjour\n"); }, {"son.wav", "ab.dp"}, "son.wav"},
        {"empty file", [](const Dossier& d) { d.ecrire("son.wav", ""); }, {"son.wav", "ab.dp"}, "son.wav"},
        {"no samples", [](const Dossier& d) { ASSERT_TRUE(essai::ecrireSon(d / "son.wav", {})); },
         {"son.wav", "ab.dp"}, "son.wav"},
        {"only silence, trimmed",
         [](const Dossier& d) { ASSERT_TRUE(essai::ecrireSon(d / "son.wav", std::vector<double>(1000, 0.0))); },
         {"--rogner", "son.wav", "ab.dp"}, "son.wav"},
        {"float holding infinity and NaN",
         [](const Dossier& d) {
             ASSERT_TRUE(essai::ecrireSon(d / "son.wav", {0.0, 1000.0, HUGE_VAL, 5.0, std::nan(""), 0.0}, frequence,
                                          SF_FORMAT_WAV | SF_FORMAT_FLOAT));
         },
         {"son.wav", "ab.dp"}, "son.wav"},
        {"directory as input", [](const Dossier& d) { essai::fs::create_directory(d / "rep.wav"); },
         {"rep.wav", "ab.dp"}, "rep.wav"},
        {"header cut short", [](const Dossier& d) { retoucherWav(d, 30, 0, ""); }, {"son.wav", "ab.dp"}, "son.wav"},
        {"header with no channel", [](const Dossier& d) { retoucherWav(d, 0, 22, essai::octets({0, 0})); },
         {"son.wav", "ab.dp"}, "son.wav"},
        {"header with rate 0", [](const Dossier& d) { retoucherWav(d, 0, 24, essai::octets({0, 0, 0, 0})); },
         {"son.wav", "ab.dp"}, "son.wav"},
    };
    for (const auto& c : cas) {
        Dossier d;
        c.prepare(d);
        d.ecrire("ab.dp", "garde");
        const auto r = essai::lancer(WAV_A_DP_BIN, c.arguments, d.chemin());
        EXPECT_EQ(r.statut, 1) << c.quoi;
        EXPECT_NE(r.erreurs.find(c.nomme), std::string::npos) << c.quoi << ": " << r.erreurs;
        EXPECT_EQ(d.lire("ab.dp"), "garde") << c.quoi;
    }
}

TEST(wav_a_dp, sortie_impossible) {
    Dossier d;
    ASSERT_TRUE(
        essai::ecrireSon(d / "son.wav", genere(0.05, [](double t) { return 8000 * std::sin(2 * pi * 200 * t); })));
    auto r = essai::lancer(WAV_A_DP_BIN, {"son.wav", "absent/ab.dp"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("absent/ab.dp"), std::string::npos) << r.erreurs;

    essai::fs::create_directory(d / "ferme");
    {
        std::ofstream(d / "ferme" / "ab.dp") << "garde";
    }
    essai::lectureSeule(d / "ferme");
    essai::lectureSeule(d.chemin());
    r = essai::lancer(WAV_A_DP_BIN, {"son.wav", "ferme/ab.dp"}, d.chemin(), true);
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("ferme/ab.dp"), std::string::npos) << r.erreurs;
    EXPECT_EQ(d.lire("ferme/ab.dp"), "garde");
}

TEST(dp_a_wav, rend_une_unite_depuis_le_repos) {
    // From rest: to level code 192 in 12 samples, then to 64 in 20, as worked out by hand
    // from the two exponential halves.
    const std::vector<int> niveaux = {33200, 33474, 33921, 34650, 35841, 37785, 44134, 46078,
                                      47269, 47998, 48445, 48719, 48286, 47991, 47594, 47061,
                                      46346, 45387, 44099, 42372, 40053, 36942, 28593, 25482,
                                      23163, 21436, 20148, 19189, 18474, 17941, 17544, 17249};
    Dossier d;
    d.ecrire("u.dp", essai::octets({0xC0, 0x0C, 0x40, 0x14}));
    d.ecrire("u.wav", "garde");
    auto r = essai::lancer(DP_A_WAV_BIN, {"u.dp", "u.wav"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const essai::Son son = essai::lireSon(d / "u.wav");
    ASSERT_TRUE(son.lu);
    EXPECT_EQ(son.frequence, 44100);
    EXPECT_EQ(son.canaux, 1);
    ASSERT_EQ(son.echantillons.size(), niveaux.size());
    for (std::size_t i = 0; i < niveaux.size(); ++i)
        EXPECT_EQ(son.echantillons[i], static_cast<std::int16_t>(niveaux[i] ^ 0x8080)) << i;

    r = essai::lancer(DP_A_WAV_BIN, {"absent.dp", "u.wav"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("absent.dp"), std::string::npos) << r.erreurs;
    EXPECT_TRUE(essai::lireSon(d / "u.wav").lu);
    r = essai::lancer(DP_A_WAV_BIN, {"u.dp", "absent/u.wav"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_NE(r.erreurs.find("absent/u.wav"), std::string::npos) << r.erreurs;
}

}  // namespace
