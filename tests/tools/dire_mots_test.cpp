// SPDX-License-Identifier: GPL-3.0-or-later
// dire --mots: each word's start and end where it is heard, after the speed and the pauses, in .srt, .vtt and JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "outils_test.h"

namespace {

using essai::Dossier;

struct Mot {
    std::string mot;
    double debut, fin;
};

// The words of dire --mots's JSON.
std::vector<Mot> lireMots(const std::string& json) {
    std::vector<Mot> mots;
    const std::regex r("\\{\"mot\": \"([^\"]*)\", \"debut\": ([0-9.]+), \"fin\": ([0-9.]+)\\}");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), r); it != std::sregex_iterator(); ++it)
        mots.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
    return mots;
}

struct Dit {
    std::vector<Mot> mots;
    essai::Son son;
};

Dit dire(const Dossier& d, const std::string& texte, std::vector<std::string> options) {
    options.insert(options.end(), {"-o", "son.wav", "--mots", "mots.json", texte});
    const essai::Resultat r = essai::lancer(DIRE_BIN, options, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    return {lireMots(d.lire("mots.json")), essai::lireSon(d / "son.wav")};
}

double rms(const essai::Son& s, double a, double b) {
    const auto i = static_cast<std::size_t>(std::max(0.0, a) * 44100), j = std::min(s.echantillons.size(), static_cast<std::size_t>(b * 44100));
    double e = 0;
    for (std::size_t k = i; k < j; ++k) e += double(s.echantillons[k]) * s.echantillons[k];
    return j > i ? std::sqrt(e / (j - i)) : 0;
}

// The words lie where the sound is: speech inside each, the pause of a comma or a full stop between them, and the
// last one ending with the sound; at twice the speed, everything at half the time.
TEST(dire_mots, les_mots_sont_ou_on_les_entend) {
    Dossier d;
    const std::string texte = "Bonjour, mon ami. Il fait beau, ce matin.";
    const std::vector<std::string> attendus = {"Bonjour", "mon", "ami", "Il", "fait", "beau", "ce", "matin"};
    for (const char* voix : {"espeak", "naturelle"}) {
        SCOPED_TRACE(voix);
        for (const std::vector<std::string>& reglages : {std::vector<std::string>{"--monotone"}, {}}) {
            std::vector<std::string> o = reglages;
            o.insert(o.end(), {"-v", voix});
            const Dit un = dire(d, texte, o);
            ASSERT_EQ(un.mots.size(), attendus.size());
            const double duree = un.son.trames / 44100.0;
            for (std::size_t k = 0; k < un.mots.size(); ++k) {
                EXPECT_EQ(un.mots[k].mot, attendus[k]);
                EXPECT_LT(un.mots[k].debut, un.mots[k].fin);
                if (k) {
                    EXPECT_GE(un.mots[k].debut, un.mots[k - 1].fin - 0.001);
                }
                EXPECT_GT(rms(un.son, un.mots[k].debut, un.mots[k].fin), 300) << un.mots[k].mot;
            }
            EXPECT_NEAR(un.mots.back().fin, duree, 0.03);
            // After "Bonjour," and "ami.": the pause, quiet once the word has died away.
            for (std::size_t k : {0u, 2u}) {
                ASSERT_GT(un.mots[k + 1].debut - un.mots[k].fin, 0.1) << un.mots[k].mot;
                EXPECT_LT(rms(un.son, un.mots[k].fin + 0.03, un.mots[k + 1].debut - 0.02), 300) << un.mots[k].mot;
            }
            o.insert(o.end(), {"--vitesse", "2"});
            const Dit deux = dire(d, texte, o);
            ASSERT_EQ(deux.mots.size(), un.mots.size());
            for (std::size_t k = 0; k < un.mots.size(); ++k) {
                EXPECT_NEAR(deux.mots[k].debut, un.mots[k].debut / 2, 0.02) << un.mots[k].mot;
                EXPECT_NEAR(deux.mots[k].fin, un.mots[k].fin / 2, 0.02) << un.mots[k].mot;
            }
        }
    }
}

// Numbers are timed as they are said; the three formats say the same times.
TEST(dire_mots, les_formats) {
    Dossier d;
    const essai::Resultat r = essai::lancer(
        DIRE_BIN, {"-v", "espeak", "-o", "son.wav", "--mots", "mots.srt", "Il est 12 h 30, Jean-Paul."}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::string srt = d.lire("mots.srt");
    EXPECT_EQ(srt.rfind("1\n00:00:00,000 --> 00:00:00,", 0), 0u) << srt;
    for (const char* mot : {"\nIl\n", "\ndouze\n", "\ntrente\n", "\nJean-Paul\n"}) EXPECT_NE(srt.find(mot), std::string::npos) << mot;
    ASSERT_EQ(essai::lancer(DIRE_BIN, {"-v", "espeak", "-o", "son.wav", "--mots", "mots.vtt", "Il est 12 h 30, Jean-Paul."}, d.chemin()).statut, 0);
    const std::string vtt = d.lire("mots.vtt");
    EXPECT_EQ(vtt.rfind("WEBVTT\n\n00:00:00.000 --> 00:00:00.", 0), 0u) << vtt;
    std::string virgules = srt;
    for (char& c : virgules)
        if (c == ',') c = '.';
    // The same cues, without the srt's numbers.
    EXPECT_EQ(std::regex_replace(virgules, std::regex("(^|\n)[0-9]+\n"), "$1"), vtt.substr(8));
    if (essai::lancer("/bin/sh", {"-c", "command -v ffprobe"}, d.chemin()).statut == 0) {
        const essai::Resultat f = essai::lancer(
            "/bin/sh", {"-c", "ffprobe -v error -show_entries packet=pts_time -of csv=p=0 mots.srt | wc -l"}, d.chemin());
        EXPECT_EQ(std::stoi(f.sortie), 6) << f.erreurs;  // Il est douze heures trente Jean-Paul
    }
    const essai::Resultat faux = essai::lancer(DIRE_BIN, {"-o", "son.wav", "--mots", "mots.txt", "Oui."}, d.chemin());
    EXPECT_EQ(faux.statut, 2);
    EXPECT_NE(faux.erreurs.find("--mots veut un fichier .srt, .vtt ou .json"), std::string::npos) << faux.erreurs;
}

}  // namespace
