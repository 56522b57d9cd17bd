// SPDX-License-Identifier: GPL-3.0-or-later
// A voice's files read whole only when they are regular files within their limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "fichier.h"
#include "outils_test.h"

namespace {

using essai::Dossier;
namespace fs = std::filesystem;

// Each entry is read twice with a limit of 100 bytes, once into a string and once into a byte
// vector, and both must agree on the result, the reason and errno.
TEST(lireFichierVoix, refuse_ce_qui_n_est_pas_un_fichier_ordinaire_ou_trop_grand) {
    Dossier d;
    d.ecrire("petit", "abc");
    d.ecrire("juste", std::string(100, 'x'));
    d.ecrire("trop", std::string(101, 'x'));
    d.ecrire("vide", "");
    // Nothing opens the other end of this pipe, so a reader that simply opened it and waited would
    // hang the test instead of failing it.
    ASSERT_EQ(mkfifo((d / "tube").c_str(), 0644), 0);
    fs::create_directory(d / "dossier");
    // This device has no end, so it has to be refused by its type: reading up to its end would
    // never finish.
    fs::create_symlink("/dev/zero", d / "zero");
    fs::create_symlink("boucle2", d / "boucle1");
    fs::create_symlink("boucle1", d / "boucle2");
    {
        // 64 GiB of holes: refused from its size, never read.
        std::ofstream f(d / "creux");
        // Seeking to the last byte and writing one there makes the size exactly 64 GiB.
        f.seekp((std::streamoff{64} << 30) - 1);
        f.put('x');
    }
    const struct {
        const char* nom;
        bool lu;
        std::string attendu;  // the bytes, or the reason
        int erreur;
    } cas[] = {
        {"petit", true, "abc", 0},
        {"vide", true, "", 0},
        {"juste", true, std::string(100, 'x'), 0},
        {"trop", false, "plus de 100 octets", EFBIG},
        {"creux", false, "plus de 100 octets", EFBIG},
        {"tube", false, "un tube nommé, pas un fichier ordinaire", EINVAL},
        {"dossier", false, "un dossier, pas un fichier ordinaire", EINVAL},
        {"zero", false, "un périphérique caractère, pas un fichier ordinaire", EINVAL},
        {"boucle1", false, std::strerror(ELOOP), ELOOP},
        {"absent", false, std::strerror(ENOENT), ENOENT},
    };
    for (const auto& c : cas) {
        for (bool octets : {false, true}) {
            // Both targets start filled, so a success must replace the old content and a refusal
            // must empty it.
            std::string texte = "avant", raison;
            std::vector<unsigned char> v{1, 2};
            errno = 0;
            const bool lu = octets ? voxcat::lireFichierVoix((d / c.nom).string(), 100, v, raison)
                                   : voxcat::lireFichierVoix((d / c.nom).string(), 100, texte, raison);
            // Saved at once: the checks below may allocate or print, which can change errno.
            const int erreur = errno;
            EXPECT_EQ(lu, c.lu) << c.nom;
            if (c.lu) {
                EXPECT_EQ(octets ? std::string(v.begin(), v.end()) : texte, c.attendu) << c.nom;
            } else {
                EXPECT_EQ(raison, c.attendu) << c.nom;
                EXPECT_EQ(erreur, c.erreur) << c.nom;
                EXPECT_TRUE(octets ? v.empty() : texte.empty()) << c.nom;
            }
        }
    }
}

}  // namespace
