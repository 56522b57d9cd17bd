// SPDX-License-Identifier: GPL-3.0-or-later
// The aligner on speech whose boundaries are known: one libespeak-ng variant's reading placed on another's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "aligneur.h"
#include "couverture.h"
#include "epeler.h"

namespace {

const char* const phrases[] = {
    "Le petit chat dort sur le canapé pendant que la pluie tombe doucement.",
    "Composez votre numéro d'agent suivi du dièse, puis attendez la tonalité.",
    "Toutes les lignes sont occupées pour l'instant, veuillez rappeler plus tard.",
};

// The start of a voiceless stop's closure in libespeak-ng's own sound: back
// from the burst event while each 1 ms stays 20 dB under the loudest 1 ms of
// the 100 ms before (the burst and the closure are both that quiet there).
double vraiDebut(const voxcat::Lecture& l, std::size_t k) {
    const auto& p = l.phones[k];
    if (!voxcat::occlusiveSourde(p.nom) || k == 0 || l.phones[k - 1].nom[0] == '_') return p.debut;
    const long w = l.frequence / 1000;
    const auto puissance = [&](long i) {
        double s = 0;
        for (long j = i - w; j < i; ++j) s += static_cast<double>(l.son[j]) * l.son[j];
        return s / w;
    };
    const long salve = std::min<long>(std::lround(p.debut * l.frequence), static_cast<long>(l.son.size()));
    const long borne = std::max(w, std::lround(l.phones[k - 1].debut * l.frequence) + w);
    double max = 0;
    for (long i = std::max(borne, salve - 100 * w); i <= salve; i += w) max = std::max(max, puissance(i));
    long i = salve;
    while (i - w >= borne && puissance(i) < max / 100) i -= w;
    return static_cast<double>(i) / l.frequence;
}

struct Ecarts {
    std::vector<double> tous, occlusions;
};

// Aligns the reading of voixEnregistrement at vitesse (the "recording") with
// the reading of voixLecture at its own pace, as a voice build does.
void mesurer(const std::string& voixEnregistrement, int vitesse, const std::string& voixLecture, Ecarts& ecarts) {
    for (const char* texte : phrases) {
        voxcat::Lecture enregistrement;
        std::string erreur;
        ASSERT_TRUE(voxcat::lireTexte(texte, voixEnregistrement, vitesse, enregistrement, erreur)) << erreur;
        voxcat::Alignement a;
        ASSERT_TRUE(voxcat::alignerTexte(enregistrement.son, enregistrement.frequence, texte, voixLecture, a, erreur))
            << erreur;
        ASSERT_EQ(a.phones.size(), enregistrement.phones.size()) << texte;
        for (std::size_t k = 1; k < a.phones.size(); ++k) {
            ASSERT_EQ(a.phones[k].nom, enregistrement.phones[k].nom);
            if (a.phones[k].nom[0] == '_' || a.phones[k - 1].nom[0] == '_') continue;  // pause edges are arbitrary
            const double e = std::fabs(a.phones[k].debut - vraiDebut(enregistrement, k));
            ecarts.tous.push_back(e);
            if (voxcat::occlusiveSourde(a.phones[k].nom)) ecarts.occlusions.push_back(e);
        }
    }
}

double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

double part(const std::vector<double>& v, double seuil) {
    return static_cast<double>(std::count_if(v.begin(), v.end(), [&](double e) { return e > seuil; })) / v.size();
}

// Other variants and rates than the reading's, slower and quicker. The
// prototype's plain warping reached a median 7 ms with closures 30-45 ms off:
// the bounds leave room for noise and catch a warping or a closure search
// that goes wrong.
TEST(aligneur, places_the_boundaries_of_another_variant) {
    struct Cas {
        const char* voix;
        int vitesse;
    } const cas[] = {{"fr+f2", 120}, {"fr+m3", 230}, {"fr+f4", 150}};
    for (const auto& c : cas) {
        Ecarts e;
        mesurer(c.voix, c.vitesse, "fr+f3", e);
        if (HasFatalFailure()) return;
        const double m = mediane(e.tous), mo = mediane(e.occlusions);
        std::printf("%s at %d wpm: %zu boundaries, median %.1f ms, over 50 ms %.1f %%; closures median %.1f ms\n",
                    c.voix, c.vitesse, e.tous.size(), 1000 * m, 100 * part(e.tous, 0.05), 1000 * mo);
        EXPECT_LT(m, 0.012) << c.voix;
        EXPECT_LT(part(e.tous, 0.05), 0.10) << c.voix;
        EXPECT_LT(mo, 0.020) << c.voix;
    }
}

TEST(aligneur, names_what_cannot_be_aligned) {
    voxcat::Lecture l;
    std::string erreur;
    ASSERT_TRUE(voxcat::lireTexte(phrases[0], "fr+f3", 0, l, erreur)) << erreur;
    voxcat::Alignement a;
    // Silence.
    EXPECT_FALSE(voxcat::aligner(std::vector<float>(16000, 0.0f), 16000, l, a, erreur));
    EXPECT_EQ(erreur, "aucune parole");
    // Speech three times as long as the text: beyond the slope limit.
    voxcat::Lecture longue;
    ASSERT_TRUE(voxcat::lireTexte(std::string(phrases[0]) + " " + phrases[1] + " " + phrases[2], "fr+f3", 0, longue,
                                  erreur));
    EXPECT_FALSE(voxcat::aligner(longue.son, longue.frequence, l, a, erreur));
    // Another text of about the same length: aligned, at a cost well above a match's.
    voxcat::Lecture autre;
    ASSERT_TRUE(voxcat::lireTexte(phrases[2], "fr+f2", 0, autre, erreur)) << erreur;
    voxcat::Alignement juste, faux;
    ASSERT_TRUE(voxcat::alignerTexte(autre.son, autre.frequence, phrases[2], "fr+f3", juste, erreur)) << erreur;
    ASSERT_TRUE(voxcat::alignerTexte(autre.son, autre.frequence, phrases[1], "fr+f3", faux, erreur)) << erreur;
    std::printf("cost of a match %.3f, of another text %.3f\n", juste.cout, faux.cout);
    EXPECT_GT(faux.cout, 1.3 * juste.cout);
}

// A reading that does not come in time is given up: its child killed and
// reaped, none left behind, and the next reading as it always is.
TEST(aligneur, a_reading_past_its_time_is_given_up) {
    voxcat::Lecture avant, rien, apres;
    std::string erreur;
    ASSERT_TRUE(voxcat::lireTexte(phrases[0], "fr+f3", 0, avant, erreur)) << erreur;
    EXPECT_FALSE(voxcat::lireTexte(phrases[0], "fr+f3", 0, rien, erreur, 0));
    EXPECT_EQ(erreur, "libespeak-ng ne répond pas");
    EXPECT_TRUE(rien.son.empty());
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(voxcat::lireTexte(phrases[0], "fr+f3", 0, apres, erreur)) << erreur;
    EXPECT_EQ(apres.son, avant.son);
    EXPECT_EQ(apres.phones.size(), avant.phones.size());
}

// The aligner, the units' search and the respeller share one start of
// libespeak-ng: a second espeak_Initialize frees the tables the voice already
// set still reads (53 reads of freed memory under valgrind), and starts
// another thread of libespeak-ng's.
TEST(aligneur, libespeak_ng_is_started_once_for_all_its_users) {
    const auto fils = [] {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += !e.path().empty();
        return n;
    };
    const std::size_t avant = fils();
    std::string erreur, paires;
    voxcat::Lecture l;
    std::vector<voxcat::PhonemeLu> suite, encore;
    ASSERT_TRUE(voxcat::lireTexte(phrases[0], "fr+f3", 0, l, erreur)) << erreur;
    ASSERT_TRUE(voxcat::lirePhonemes(phrases[1], suite, erreur)) << erreur;
    ASSERT_TRUE(voxcat::epeler(phrases[1], paires, erreur)) << erreur;
    ASSERT_TRUE(voxcat::lirePhonemes(phrases[1], encore, erreur)) << erreur;
    EXPECT_LE(fils(), avant + 1);
    EXPECT_EQ(encore.size(), suite.size());
}

}  // namespace
