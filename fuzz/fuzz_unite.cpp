// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes a voice's units as dire reads them: the bounded reader on a file whose
// size the system states one way while its bytes say another, a unit file past
// the limit by its holes, and a unit read in memory sounding as voxcat renders it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fichier.h"
#include "memoire.h"
#include "paire.h"
#include "rendu.h"
#include "temp_fuzz.h"
#include "texte.h"

namespace {

const unsigned char espace[] = {128, 5};

// The samples voxcat's reader and renderer give for these bytes back to back.
std::uint64_t echantillons(const std::vector<unsigned char>& octets) {
    voxcat::LecteurPaires lecteur(voxcat::niveauRepos);
    std::uint64_t n = 0;
    for (unsigned char o : octets)
        if (lecteur.nourrir(o)) n += static_cast<std::uint64_t>(voxcat::echantillonsDuCode(lecteur.force1));
    return n;
}

// The bounded reader on a pipe holding octets, the system having said taille.
void lireTube(const std::vector<unsigned char>& octets, std::uintmax_t taille, std::size_t limite) {
    int tube[2];
    verifier(pipe2(tube, O_NONBLOCK) == 0, "cannot make a pipe");
    std::size_t ecrits = 0;
    while (ecrits < octets.size()) {
        const ssize_t k = write(tube[1], octets.data() + ecrits, octets.size() - ecrits);
        verifier(k > 0, "the pipe holds less than a unit");
        ecrits += static_cast<std::size_t>(k);
    }
    close(tube[1]);
    std::vector<unsigned char> lus{1, 2, 3};
    std::string raison;
    errno = 0;
    const bool lu = voxcat::lireDescripteurVoix(tube[0], taille, limite, lus, raison);
    const int erreur = errno;
    close(tube[0]);
    const bool dedans = taille <= limite && octets.size() <= limite;
    verifier(lu == dedans, "read exactly when both the stated size and the bytes are within the limit");
    if (lu) {
        verifier(lus == octets, "the bytes read are the file's, whatever size was stated");
    } else {
        verifier(lus.empty(), "nothing kept from a refused file");
        verifier(erreur == EFBIG && raison == "plus de " + std::to_string(limite) + " octets",
                 "a file past the limit is refused as too big");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    entrerDossierTemporaire("voxcat-fuzz-unite");
    verifier(mkdir("voix", 0755) == 0, "cannot make the voice directory");
    ecrireFichier("voix/espace.dp", espace, sizeof espace);
    ecrireFichier(" .dp", espace, sizeof espace);
    const char texte[] = "ab Ab";
    ecrireFichier("texte.txt", texte, sizeof texte - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t taille) {
    // Nine bytes of settings, then the unit: holes after it (a few bytes, or
    // so many that the file ends within 64 bytes of the limit of a unit, on
    // either side), the limit of the pipe's read and its stated size (any
    // 64-bit number).
    if (taille < 9) return 0;
    const std::size_t tailleUnite = std::min<std::size_t>(taille - 9, 60000);
    const std::size_t trou =
        data[1] & 0x80 ? voxcat::maxOctetsUnite - tailleUnite + (data[1] & 0x7F) - 64 : data[0];
    const std::size_t limite = data[2] | data[3] << 8;
    std::uintmax_t annoncee = data[4] | data[5] << 8 | data[6] << 16 | static_cast<std::uintmax_t>(data[7]) << 24;
    annoncee <<= data[8] % 40;
    const std::vector<unsigned char> unite(data + 9, data + 9 + tailleUnite);

    lireTube(unite, annoncee, limite);

    // The unit on disk with its holes, read as dire does: when first asked for.
    ecrireFichier("voix/ab.dp", unite.data(), unite.size());
    verifier(truncate("voix/ab.dp", static_cast<off_t>(unite.size() + trou)) == 0, "cannot make the holes");
    std::vector<unsigned char> attendue = unite;
    attendue.resize(unite.size() + trou, 0);
    const bool dedans = attendue.size() <= voxcat::maxOctetsUnite;
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    verifier(voix.charger("voix", faute, true), "a voice with its space unit loads");
    const std::vector<unsigned char>* lue = voix.unite('a', 'B');
    verifier((lue != nullptr) == dedans, "a unit is read exactly when within the limit");
    verifier(!lue || *lue == attendue, "the unit read is the file's bytes");
    voxcat::Faute refus;
    verifier(voix.refusee('A', 'b', refus) == !dedans, "a unit past the limit is refused");
    if (!dedans)
        verifier(refus.genre == voxcat::Faute::fichier && refus.nom == "voix/ab.dp" &&
                     refus.raison == "plus de " + std::to_string(voxcat::maxOctetsUnite) + " octets",
                 "the refusal names the unit and the limit");
    verifier(!voix.refusee(' ', 0, refus) && !voix.refusee('c', 'd', refus), "a missing unit is only missing");

    // Spoken: the preamble, then the unit, the space and the unit again; a
    // unit past the limit stops the text where it is called for. (A unit of
    // a mebibyte takes long to speak: the reading is what is fuzzed there.)
    if (dedans && attendue.size() > 65536) return 0;
    std::vector<std::int16_t> sortie;
    voxcat::RenduMemoire rendu(voix);
    voxcat::Faute arret;
    const bool parle = rendu.rendre("ab Ab", sortie, arret);
    verifier(parle == dedans, "spoken exactly when the unit is read");
    if (!dedans) {
        verifier(arret.nom == "voix/ab.dp" && sortie.size() == 2, "stopped at the unit refused, named");
        return 0;
    }
    std::vector<unsigned char> tout = {128, 2};
    tout.insert(tout.end(), attendue.begin(), attendue.end());
    tout.insert(tout.end(), espace, espace + sizeof espace);
    tout.insert(tout.end(), attendue.begin(), attendue.end());
    verifier(sortie.size() == echantillons(tout), "the samples of every pair, none more");

    // As voxcat speaks the same units from the working directory, sample for sample.
    ecrireFichier("ab.dp", attendue.data(), attendue.size());
    ecrireFichier("Ab.dp", attendue.data(), attendue.size());
    std::FILE* trace = std::fopen("/dev/null", "w");
    verifier(trace != nullptr, "cannot open /dev/null");
    const bool rendu1 = voxcat::creerTampon(faute) && voxcat::parlerFichier("texte.txt", trace, faute);
    std::fclose(trace);
    verifier(rendu1, "voxcat speaks the same units");
    const std::vector<unsigned char> wav = lireFichier("rendu1.wav");
    verifier(wav.size() == 44 + 2 * sortie.size(), "voxcat's sound is as long");
    for (std::size_t i = 0; i < sortie.size(); ++i)
        verifier(static_cast<std::int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8) == sortie[i],
                 "voxcat's samples are the ones in memory");
    return 0;
}
