// SPDX-License-Identifier: GPL-3.0-or-later
// dire's prosody as a user meets it: intonation, speed, pitch and volume on its real output, and bad values.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "diretexte.h"
#include "epeler.h"
#include "marques.h"
#include "prosodie.h"
#include "outils_test.h"
#include "psola.h"
#include "spectre.h"

namespace {

using essai::Dossier;

const std::string voix = VOXCAT_SOURCE_DIR "/voix/espeak";

essai::Resultat dire(const Dossier& d, const std::string& texte, std::vector<std::string> options,
                     const std::string& sortie = "out.wav") {
    d.ecrire("texte.txt", texte);
    options.insert(options.begin(), {"-v", voix});
    options.insert(options.end(), {"-o", sortie, "texte.txt"});
    return essai::lancer(DIRE_BIN, options, d.chemin());
}

// The output as libsndfile reads it, checked to be what dire always writes.
std::vector<float> lire(const Dossier& d, const std::string& nom = "out.wav") {
    const essai::Son s = essai::lireSon(d / nom);
    EXPECT_TRUE(s.lu && s.canaux == 1 && s.frequence == 44100 && s.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<float> x(s.echantillons.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = s.echantillons[i] / 32768.f;
    return x;
}

std::vector<double> demiTons(const std::vector<float>& x) {
    const voxcat::SuiviF0 s = voxcat::suivreF0(x.data(), x.size(), 44100);
    std::vector<double> st;
    for (float f : s.f0)
        if (f > 0) st.push_back(12 * std::log2(f / 100.0));
    return st;
}

double mediane(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// How far the sentence's last syllable (its last 6 voiced frames) lies above
// its first one, in semitones.
double fin(const std::vector<float>& x) {
    const std::vector<double> st = demiTons(x);
    if (st.size() < 12) return NAN;
    return mediane(std::vector<double>(st.end() - 6, st.end())) - mediane(std::vector<double>(st.begin(), st.begin() + 6));
}

double rms(const std::vector<float>& x) {
    double e = 0;
    for (float v : x) e += double(v) * v;
    return x.empty() ? 0 : std::sqrt(e / x.size());
}

}  // namespace

// Questions rise at their end, in any word order; statements and
// exclamations fall; the last sentence of a text decides how it ends, and a
// text that ends on a comma rises as a clause that goes on.
// --monotone leaves the voice on its one note.
TEST(dire_prosodie, la_fin_de_phrase_monte_ou_descend) {
    const struct {
        const char* texte;
        int sens;  // +1 rises, -1 falls
        std::vector<std::string> options = {};
    } cas[] = {
        {"Tu viens ce soir ?", +1},
        {"Tu viens ce soir.", -1},
        {"Tu viens ce soir ?", +1, {"--vitesse", "1.5", "--hauteur", "0.8"}},
        {"Tu viens ce soir.", -1, {"--vitesse", "0.6", "--hauteur", "1.5"}},
        {"Est-ce que tu as vu mes clés ?", +1},
        {"Vous avez fini votre travail ?", +1},
        {"Il fait très froid ce matin !", -1},
        {"Le chat dort sur le canapé, la pluie tombe doucement.", -1},
        {"Non. Le train part à midi ?", +1},
        {"Le train part à midi ? Non, à une heure.", -1},
        {"« Tu viens ? » Elle est partie sans répondre…", -1},
        {"Quand tu viens ce soir,", +1},  // a clause that goes on
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte + (c.options.empty() ? "" : " " + c.options[1]));
        Dossier d;
        const auto r = dire(d, c.texte, c.options);
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const double e = fin(lire(d));
        if (c.sens > 0) {
            EXPECT_GE(e, 3.0);
        } else {
            EXPECT_LE(e, -2.0);
        }
        if (&c - cas < 2) {  // the same words both ways, on one note
            ASSERT_EQ(dire(d, c.texte, {"--monotone"}).statut, 0);
            EXPECT_LT(std::fabs(fin(lire(d))), 1.0);
        }
    }
}

// Said from the natural voice's recordings, which keep their speaker's own
// melody, a question's rise reaches its last voiced frames (a stretch whose
// own end falls back or creaks low must not keep that end) and stays in a
// voice's reach; the same words as a statement do not rise so, and end under
// their median even where the stretch chosen for the last word rises or stays
// high at its end ('soir').
TEST(dire_prosodie, la_question_monte_jusqu_a_sa_derniere_periode) {
    const std::string naturelle = VOXCAT_SOURCE_DIR "/voix/naturelle";
    // Voiced frames in semitones, the tracker's octave slips left out as the
    // ear does not hear them: a frame more than 9 semitones off the voiced one
    // just before it, then those beyond 0.6 to 1.6 times the median.
    auto voisees = [](const std::vector<float>& x) {
        std::vector<double> st;
        bool suite = false;
        for (float f : voxcat::suivreF0(x.data(), x.size(), 44100).f0) {
            const double v = 12 * std::log2(f / 100.0);
            const bool saut = f > 0 && suite && !st.empty() && std::fabs(v - st.back()) > 9;
            suite = f > 0;
            if (f > 0 && !saut) st.push_back(v);
        }
        const double m = mediane(st);
        st.erase(std::remove_if(st.begin(), st.end(),
                                [&](double v) { return std::fabs(v - m) > 12 * std::log2(1.6); }),
                 st.end());
        return st;
    };
    for (const char* mots :
         {"Il fait beau aujourd'hui", "Vous avez fini votre travail", "On mange au restaurant ce soir", "Tu viens ce soir"}) {
        SCOPED_TRACE(mots);
        double montees[2];
        for (int question = 0; question < 2; ++question) {
            Dossier d;
            d.ecrire("texte.txt", std::string(mots) + (question ? " ?" : "."));
            const auto r = essai::lancer(DIRE_BIN, {"-v", naturelle, "-o", "out.wav", "texte.txt"}, d.chemin());
            ASSERT_EQ(r.statut, 0) << r.erreurs;
            const std::vector<double> st = voisees(lire(d));
            ASSERT_GE(st.size(), 12u);
            // The very end (its last 3 frames) over the lowest of the last 12.
            const double bout = mediane(std::vector<double>(st.end() - 3, st.end()));
            montees[question] = bout - *std::min_element(st.end() - 12, st.end());
            if (question) {
                EXPECT_LE(bout - mediane(st), 8.0);
            } else {
                EXPECT_LT(bout, mediane(st)) << "the statement ends " << bout - mediane(st) << " st off its median";
            }
        }
        EXPECT_GE(montees[1] - montees[0], 2.0) << "question +" << montees[1] << ", statement +" << montees[0];
    }
}

// Speed, pitch and volume measured on dire's output against the same text at 1.
TEST(dire_prosodie, vitesse_hauteur_et_volume) {
    const std::string texte = "Il fait beau aujourd'hui, nous irons au marché demain matin.";
    Dossier d;
    ASSERT_EQ(dire(d, texte, {"--monotone"}).statut, 0);
    const std::vector<float> base = lire(d);
    const double f0 = mediane(demiTons(base));
    const struct {
        std::vector<std::string> options;
        double duree, hauteur, volume;  // ratios expected; NaN: not looked at
        double tolerance;
    } cas[] = {
        {{"--vitesse", "2"}, 0.5, NAN, NAN, 0.03},
        {{"--vitesse", "0.5"}, 2.0, NAN, NAN, 0.1},
        {{"--vitesse", "4"}, 0.25, NAN, NAN, 0.02},
        {{"--hauteur", "1.5"}, 1.0, 1.5, NAN, 0.05},
        {{"--hauteur", "0,8"}, 1.0, 0.8, NAN, 0.03},
        {{"--volume", "0.5"}, 1.0, 1.0, 0.5, 0.025},
        {{"--vitesse", "3", "--hauteur", "2", "--volume", "0.25"}, 1 / 3.0, 2.0, NAN, 0.07},
    };
    for (const auto& c : cas) {
        std::string nom;
        for (const auto& o : c.options) nom += o + " ";
        SCOPED_TRACE(nom);
        std::vector<std::string> options = c.options;
        options.push_back("--monotone");
        const auto r = dire(d, texte, options);
        ASSERT_EQ(r.statut, 0) << r.erreurs;
        const std::vector<float> x = lire(d);
        EXPECT_NEAR(double(x.size()) / base.size(), c.duree, c.tolerance);
        if (!std::isnan(c.hauteur)) {
            EXPECT_NEAR(std::exp2((mediane(demiTons(x)) - f0) / 12), c.hauteur, c.tolerance);
        }
        if (!std::isnan(c.volume)) {
            EXPECT_NEAR(rms(x) / rms(base), c.volume, c.tolerance);
        }
    }
}

// The limiter brings peaks under full scale with a smooth gain: the sign
// and the shape stay (no wrap, no flat top), and far from the peaks nothing changes.
TEST(dire_prosodie, le_limiteur_n_ecrete_pas) {
    const double taux = 44100;
    std::vector<float> x(44100);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double crete = i > 20000 && i < 21000 ? 3.0 : 0.5;  // 1000 samples three times too loud
        x[i] = static_cast<float>(crete * std::sin(2 * M_PI * 220 * i / taux));
    }
    const std::vector<std::int16_t> y = voxcat::limiter(x, taux);
    ASSERT_EQ(y.size(), x.size());
    int aFond = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_FALSE((x[i] > 0.01f && y[i] < 0) || (x[i] < -0.01f && y[i] > 0)) << i;
        aFond += y[i] >= 32767 || y[i] <= -32767;
        if (i < 19000 || i > 24000) {
            ASSERT_NEAR(y[i], x[i] * 32768, 1.0) << i;
        }
    }
    EXPECT_EQ(aFond, 0);
    // On dire's loudest settings: no run of samples held at full scale.
    Dossier d;
    ASSERT_EQ(dire(d, "Ah ! Oh ! Ouah, quelle belle journée !", {"--hauteur", "2", "--volume", "1"}).statut, 0);
    const essai::Son s = essai::lireSon(d / "out.wav");
    ASSERT_TRUE(s.lu);
    for (std::size_t i = 1; i < s.echantillons.size(); ++i)
        ASSERT_FALSE(std::abs(s.echantillons[i]) >= 32767 && s.echantillons[i] == s.echantillons[i - 1]) << i;
}

// Bad values are named with their option and range, status 2, and nothing
// is written: an output already there stays.
TEST(dire_prosodie, valeurs_refusees) {
    const struct {
        const char* option;
        const char* valeur;
        const char* plage;
    } cas[] = {
        {"--vitesse", "0.49", "de 0.5 à 4"}, {"--vitesse", "4.01", "de 0.5 à 4"},  {"--vitesse", "vite", "de 0.5 à 4"},
        {"--vitesse", "", "de 0.5 à 4"},     {"--vitesse", "2x", "de 0.5 à 4"},    {"--hauteur", "nan", "de 0.5 à 2"},
        {"--hauteur", "inf", "de 0.5 à 2"},  {"--hauteur", "1e999", "de 0.5 à 2"}, {"--hauteur", "0.4", "de 0.5 à 2"},
        {"--volume", "-0.1", "de 0 à 2"},    {"--volume", "2.5", "de 0 à 2"},      {"--volume", "-inf", "de 0 à 2"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.option) + " " + c.valeur);
        Dossier d;
        d.ecrire("out.wav", "ancien");
        const auto r = dire(d, "Bonjour", {c.option, c.valeur});
        EXPECT_EQ(r.statut, 2);
        EXPECT_EQ(r.erreurs, std::string("dire: ") + c.option + " veut un nombre " + c.plage + ", pas « " + c.valeur +
                                 " »\n");
        EXPECT_EQ(r.sortie, "");
        EXPECT_EQ(d.lire("out.wav"), "ancien");
    }
    // An option without its value is a usage fault.
    Dossier d;
    const auto r = essai::lancer(DIRE_BIN, {"--volume"}, d.chemin());
    EXPECT_EQ(r.statut, 2);
    EXPECT_EQ(r.erreurs.rfind("usage: dire", 0), 0u) << r.erreurs;
    EXPECT_FALSE(d.existe("rendu1.wav"));
}

// The ends of every range are accepted, and a text with nothing to say
// (only blanks, punctuation, or a script the voice cannot read) is refused
// with a message and status 1, whatever the settings: no WAV file that would
// pass for speech, and the one already there left alone.
TEST(dire_prosodie, bornes_et_texte_vide) {
    const std::vector<std::string> bas = {"--vitesse", "0.5", "--hauteur", "0.5", "--volume", "0"};
    const std::vector<std::string> haut = {"--vitesse", "4", "--hauteur", "2", "--volume", "1"};
    const struct {
        const char* texte;
        std::vector<std::string> options;
        bool parle;
    } cas[] = {
        {"", bas, false},          {"", haut, false},   {"...  ?! ,", bas, false}, {"...  ?! ,", {}, false},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", {}, false}, {" \n\t", {"--vitesse", "2"}, false},
        {"Oui.", bas, true},       {"Oui.", haut, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string("« ") + c.texte + " » " + (c.options.empty() ? "" : c.options[1]));
        Dossier d;
        d.ecrire("out.wav", "ancien");
        const auto res = dire(d, c.texte, c.options);
        if (!c.parle) {
            EXPECT_EQ(res.statut, 1);
            EXPECT_EQ(res.erreurs, std::string("dire: ") + voxcat::rienADire + "\n");
            EXPECT_EQ(d.lire("out.wav"), "ancien");
            continue;
        }
        ASSERT_EQ(res.statut, 0) << res.erreurs;
        const std::vector<float> x = lire(d);
        EXPECT_GT(x.size(), 500u);
        if (c.options == bas) {
            EXPECT_EQ(rms(x), 0.0);  // volume 0 is silence, not a wrapped rest level
        }
    }
}

// --monotone with every setting at 1 is exactly voxcat's rendering of the
// respelled text: the stage changes nothing it is not asked to, and voxcat
// itself never goes through it.
TEST(dire_prosodie, monotone_a_un_donne_les_octets_de_voxcat) {
    const std::string texte = "Bonjour à tous, il fait beau ? Oui !";
    std::string paires, erreur;
    ASSERT_TRUE(voxcat::epeler(texte, paires, erreur)) << erreur;
    Dossier v;
    ASSERT_EQ(essai::lancer(VOXCAT_LAYOUT_BIN, {"-v", voix, "p"}, v.chemin()).statut, 0);
    v.ecrire("p/vocal.txt", paires);
    ASSERT_EQ(essai::lancer(VOXCAT_BIN, {"vocal.txt"}, v / "p").statut, 0);
    Dossier d;
    ASSERT_EQ(dire(d, texte, {"--monotone", "--vitesse", "1", "--hauteur", "1", "--volume", "1"}).statut, 0);
    EXPECT_TRUE(d.lire("out.wav") == v.lire("p/rendu1.wav"));
    // With intonation the same text is another sound of the same length.
    ASSERT_EQ(dire(d, texte, {}).statut, 0);
    EXPECT_FALSE(d.lire("out.wav") == v.lire("p/rendu1.wav"));
    EXPECT_EQ(d.lire("out.wav").size(), v.lire("p/rendu1.wav").size());
}

// The kind of each sentence, from the punctuation the respelling drops.
TEST(dire_prosodie, genre_des_phrases) {
    const struct {
        const char* texte;
        const char* genres;
    } cas[] = {
        {"Tu viens ce soir ?", "?"},
        {"Il pèse 3.5 kg. Vraiment ?! Oui", ".?."},
        {"Quoi ?!", "?"},
        {"Attention !", "!"},
        {"« Tu viens ? » Non…", "?."},
        {"Un titre\n\nUn paragraphe.", ".."},
        {"... ? !", ""},
        {"", ""},
        {"M. Dupont est là ?", "?"},
        {"Voir p. 12, chap. IV et cf. vol. 2 !", "!"},
        {"Le Dr. Martin et J. Dupont. St. Louis ?", ".?"},
        {"Des pommes, etc. Puis des poires, etc.", ".."},
        {"Au bas de la p. Puis rien.", ".."},
        {"Bonjour à tous, ", ","},
        {"Oui. Et puis ;", ".,"},
        {"Un, deux.", "."},
    };
    for (const auto& c : cas) {
        const std::vector<char> g = voxcat::genresDesPhrases(c.texte);
        EXPECT_EQ(std::string(g.begin(), g.end()), c.genres) << c.texte;
    }
}

// An abbreviation's full stop makes no sentence end in the sound: no pause
// and no falling end after "M.", the same sound as the text written out.
TEST(dire_prosodie, abreviations_sans_fin_de_phrase) {
    const struct {
        const char* texte;
        const char* enToutesLettres;
    } cas[] = {
        {"M. Dupont est là.", "monsieur Dupont est là."},
        {"Le Dr. Martin arrive ?", "Le docteur Martin arrive ?"},
        {"Voir p. 12.", "Voir page 12."},
        {"Le chap. 3 est long.", "Le chapitre 3 est long."},
        {"St. Louis est loin.", "saint Louis est loin."},
        {"J. Dupont est là.", "J Dupont est là."},
    };
    for (const auto& c : cas) {
        Dossier d;
        ASSERT_EQ(dire(d, c.texte, {}, "abrege.wav").statut, 0) << c.texte;
        ASSERT_EQ(dire(d, c.enToutesLettres, {}, "entier.wav").statut, 0) << c.texte;
        EXPECT_EQ(lire(d, "abrege.wav"), lire(d, "entier.wav")) << c.texte;
    }
}

// A voice may bring its period marks (marques.txt, as its builder writes
// them): they are used in place of marks found in the sound, and a unit
// without a line is marked alone. A broken file is named, line and all.
TEST(dire_prosodie, la_voix_et_ses_marques) {
    Dossier v;
    for (const auto& e : essai::fs::directory_iterator(voix)) essai::fs::copy(e.path(), v / e.path().filename().string());
    voxcat::VoixEnMemoire memoire;
    voxcat::Faute faute;
    ASSERT_TRUE(memoire.charger(voix, faute));
    const std::string texte = "Il fait beau aujourd'hui ? Oui, il fait beau.";
    // The text's units rendered alone and marked, as a builder would; "bo" left out.
    std::string paires, erreur, marques = "# marks\n";
    ASSERT_TRUE(voxcat::epeler(texte, paires, erreur)) << erreur;
    std::set<std::string> marquees;  // a unit has one line
    for (std::size_t i = 0; i + 1 < paires.size(); ++i) {
        const char a = paires[i], b = paires[i + 1];
        if (a == ' ' || a == '\n') continue;
        ++i;  // the spelling is words of whole pairs
        if ((a == 'b' && b == 'o') || !marquees.insert(std::string{a, b}).second) continue;
        voxcat::RenduMemoire rendu(memoire);
        std::vector<std::int16_t> s;
        ASSERT_TRUE(rendu.rendre(std::string{a, b}, s, faute));
        std::vector<float> x(s.size());
        for (std::size_t k = 0; k < s.size(); ++k) x[k] = s[k] / 32768.f;
        marques += std::string{a, b} + ".dp";
        for (std::size_t m : voxcat::marquerPeriodes(x.data(), x.size(), 44100)) marques += " " + std::to_string(m);
        marques += "\n";
    }
    v.ecrire("marques.txt", marques);

    Dossier d;
    ASSERT_EQ(dire(d, texte, {}).statut, 0);
    const std::string sans = d.lire("out.wav");
    d.ecrire("texte.txt", texte);
    auto r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "-o", "avec.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    // Other marks, another sound of the same length and the same contour's end.
    EXPECT_FALSE(d.lire("avec.wav") == sans);
    EXPECT_EQ(d.lire("avec.wav").size(), sans.size());
    EXPECT_LE(fin(lire(d, "avec.wav")), -2.0);

    v.ecrire("marques.txt", "# marks\nba 10 20\nbe 30 20\n");
    r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "-o", "avec.wav", "texte.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 1);
    EXPECT_EQ(r.erreurs, "dire: " + (v / "marques.txt").string() + " ligne 3: be 30 20\n");
    // --monotone at 1 needs no marks: the voice still speaks.
    r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "--monotone", "-o", "avec.wav", "texte.txt"}, d.chemin());
    EXPECT_EQ(r.statut, 0) << r.erreurs;
}

namespace {

// The power of x between two frequencies over its total, in dB: 512-point
// Hann-windowed spectra every 256 samples, summed.
double partBande(const std::vector<float>& x, double de, double a) {
    std::array<std::complex<double>, voxcat::pointsSpectre> f;
    double dedans = 0, tout = 1e-30;
    for (std::size_t debut = 0; debut + voxcat::pointsSpectre <= x.size(); debut += voxcat::pointsSpectre / 2) {
        for (int i = 0; i < voxcat::pointsSpectre; ++i)
            f[i] = x[debut + i] * (0.5 - 0.5 * std::cos(2 * M_PI * i / voxcat::pointsSpectre));
        voxcat::fft(f);
        for (int k = 1; k < voxcat::pointsSpectre / 2; ++k) {
            const double hz = k * 44100.0 / voxcat::pointsSpectre, p = std::norm(f[k]);
            tout += p;
            if (hz >= de && hz < a) dedans += p;
        }
    }
    return 10 * std::log10(dedans / tout + 1e-30);
}

}  // namespace

// A voice's marks file may give its recordings' band: the stage takes out
// the coding hiss above it and leaves the speech under it as it was.
TEST(dire_prosodie, la_bande_de_la_voix) {
    // The line, and the lines refused (each named with its number); a NUL
    // byte hides nothing of its line.
    using namespace std::string_literals;
    const struct {
        std::string fichier;
        int bande;  // -1: refused at line 2
    } cas[] = {
        {"# marks\nbande 8000\nba 10 20\n", 8000},
        {"ba 10\nbande 8000\0 9000\n"s, -1},
        {"bande 8000\nba 10\0 5\n"s, -1},
        {"ba 10 20\n", 0},
        {"ba 10\nbande\n", -1},
        {"ba 10\nbande 0\n", -1},
        {"ba 10\nbande 8k\n", -1},
        {"ba 10\nbande 8000 9000\n", -1},
        {"bande 8000\nbande 8000\n", -1},
        // A unit's marks: decimal, 32 bits, increasing, split by blanks.
        {"bande 8000\nba\t10  4294967295\r\n", 8000},
        {"bande 8000\nba 10 4294967296\n", -1},
        {"bande 8000\nba 10 99999999999999999999\n", -1},
        {"bande 8000\nba 10 +20\n", -1},
        {"bande 8000\nba 10 20x\n", -1},
        {"bande 8000\nba 20 10\n", -1},
    };
    for (const auto& c : cas) {
        Dossier v;
        v.ecrire("marques.txt", c.fichier);
        voxcat::MarquesVoix m;
        std::string erreur;
        EXPECT_EQ(m.charger(v.chemin().string(), erreur), c.bande >= 0) << c.fichier;
        if (c.bande >= 0) {
            EXPECT_EQ(m.bande(), c.bande) << c.fichier;
        } else {
            EXPECT_NE(erreur.find("marques.txt ligne 2: "), std::string::npos) << erreur;
        }
        if (c.fichier.find("4294967295") != std::string::npos) {
            EXPECT_EQ(*m.unite('b', 'a'), (std::vector<std::uint32_t>{10, 4294967295u}));
        }
    }
    {
        // The NUL byte shown, not left to end the message where it is printed.
        Dossier v;
        v.ecrire("marques.txt", "bande 8000\nba 10\0 5\n"s);
        voxcat::MarquesVoix m;
        std::string erreur;
        EXPECT_FALSE(m.charger(v.chemin().string(), erreur));
        EXPECT_EQ(erreur, v.chemin().string() + "/marques.txt ligne 2: ba 10\\0 5");
    }

    // The filter: a tone under the band passes, one an octave above is gone.
    for (const auto& [hz, gainMin, gainMax] : {std::tuple{1000.0, -0.1, 0.1}, {7000.0, -1.0, 0.1},
                                               {16000.0, -200.0, -45.0}}) {
        std::vector<float> x(44100);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * std::sin(2 * M_PI * hz * i / 44100);
        const double avant = rms(std::vector<float>(x.begin() + 22050, x.end()));
        voxcat::passeBas(x, 8000, 44100);
        const double gain = 20 * std::log10(rms(std::vector<float>(x.begin() + 22050, x.end())) / avant);
        EXPECT_GE(gain, gainMin) << hz;
        EXPECT_LE(gain, gainMax) << hz;
    }

    // Through dire: the same voice with and without its band, heard by libsndfile.
    Dossier v;
    for (const auto& e : essai::fs::directory_iterator(voix)) essai::fs::copy(e.path(), v / e.path().filename().string());
    Dossier d;
    const std::string texte = "Il fait beau aujourd'hui, le chat dort sur le canapé.";
    ASSERT_EQ(dire(d, texte, {}).statut, 0);
    const std::vector<float> sans = lire(d);
    v.ecrire("marques.txt", "bande 4000\n");
    d.ecrire("texte.txt", texte);
    const auto r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "-o", "avec.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::vector<float> avec = lire(d, "avec.wav");
    ASSERT_EQ(avec.size(), sans.size());
    EXPECT_GT(partBande(sans, 6000, 22050), -40.0);
    EXPECT_LT(partBande(avec, 6000, 22050), partBande(sans, 6000, 22050) - 30);
    EXPECT_NEAR(20 * std::log10(rms(avec) / rms(sans)), 0.0, 1.0);
}

// A voice's gain (marques.txt, in dB) is applied with the volume; -6 dB is
// half the amplitude. The lines refused are named with their number.
TEST(dire_prosodie, le_gain_de_la_voix) {
    const struct {
        const char* fichier;
        double gain;  // NaN: refused at line 2
    } cas[] = {
        {"# marks\ngain -3.6\nba 10 20\n", -3.6},
        {"ba 10 20\n", 0},
        {"bande 8000\ngain 40\n", 40},
        {"gain +2.5\n", 2.5},
        {"ba 10\ngain\n", NAN},
        {"ba 10\ngain 41\n", NAN},
        {"ba 10\ngain -3dB\n", NAN},
        {"ba 10\ngain nan\n", NAN},
        {"ba 10\ngain -3 -3\n", NAN},
        {"gain 1\ngain 1\n", NAN},
        {"fond 3 100 200\ngain 2\n", 2},
        {"ba 10\nfond 3 100\n", NAN},
        {"ba 10\nfond 3 200 100\n", NAN},
        {"fond 3 100 200\nfond 3 100 200\n", NAN},
    };
    for (const auto& c : cas) {
        Dossier v;
        v.ecrire("marques.txt", c.fichier);
        voxcat::MarquesVoix m;
        std::string erreur;
        EXPECT_EQ(m.charger(v.chemin().string(), erreur), !std::isnan(c.gain)) << c.fichier;
        if (!std::isnan(c.gain)) {
            EXPECT_EQ(m.gain(), c.gain) << c.fichier;
        } else {
            EXPECT_NE(erreur.find("marques.txt ligne 2: "), std::string::npos) << erreur;
        }
    }

    Dossier v;
    for (const auto& e : essai::fs::directory_iterator(voix)) essai::fs::copy(e.path(), v / e.path().filename().string());
    Dossier d;
    const std::string texte = "Il fait beau aujourd'hui, le chat dort sur le canapé.";
    ASSERT_EQ(dire(d, texte, {"--volume", "0.8"}).statut, 0);
    const std::vector<float> sans = lire(d);
    v.ecrire("marques.txt", "gain -6.0206\n");
    d.ecrire("texte.txt", texte);
    auto r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "--volume", "0.8", "-o", "avec.wav", "texte.txt"},
                           d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    const std::vector<float> avec = lire(d, "avec.wav");
    ASSERT_EQ(avec.size(), sans.size());
    EXPECT_NEAR(rms(avec) / rms(sans), 0.5, 0.01);
    // --monotone at every setting 1 stays voxcat's sound, gain or not.
    r = essai::lancer(DIRE_BIN, {"-v", v.chemin().string(), "--monotone", "-o", "avec.wav", "texte.txt"}, d.chemin());
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    ASSERT_EQ(dire(d, texte, {"--monotone"}).statut, 0);
    EXPECT_TRUE(d.lire("avec.wav") == d.lire("out.wav"));
}
