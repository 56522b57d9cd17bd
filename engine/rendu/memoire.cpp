// SPDX-License-Identifier: GPL-3.0-or-later
// Speaking without a working directory: a voice's units read once, pair spelling rendered to samples in memory.
#include "memoire.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "paire.h"
#include "rendeur.h"

namespace voxcat {

namespace {

constexpr int indexEspace = 26 * 26;

bool estLettre(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int indexPaire(char a, char b) { return ((a | 0x20) - 'a') * 26 + ((b | 0x20) - 'a'); }

// A whole regular file; false when it cannot be opened or read. The size
// known, the bytes come in one read.
bool lireUnite(const std::string& nom, std::vector<unsigned char>& octets) {
    const int fd = open(nom.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) octets.resize(static_cast<std::size_t>(st.st_size));
    std::size_t lus = 0;
    while (ok && lus < octets.size()) {
        const ssize_t n = read(fd, octets.data() + lus, octets.size() - lus);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else lus += static_cast<std::size_t>(n);
    }
    close(fd);
    return ok;
}

std::string nomUnite(int i) {
    if (i == indexEspace) return "espace.dp";
    return std::string{static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26), '.', 'd', 'p'};
}

// The head of every "tampon.dp": the rest level for two samples.
const unsigned char preambule[2] = {encoder(niveauRepos), encoder(2)};

}  // namespace

bool VoixEnMemoire::charger(const std::string& dossier, Faute& faute, bool aLaDemande) {
    dossier_ = dossier;
    unites_ = std::make_unique<Unite[]>(nbUnites);
    lues_ = std::make_unique<std::once_flag[]>(nbUnites);
    unite(' ', 0);
    if (!unites_[indexEspace].presente) return echouer(faute, Faute::voix, dossier);
    if (!aLaDemande)
        for (int i = 0; i < indexEspace; ++i) unite(static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26));
    return true;
}

void VoixEnMemoire::lire(int i) const {
    const std::string d = dossier_.empty() || dossier_.back() == '/' ? dossier_ : dossier_ + "/";
    unites_[i].presente = lireUnite(d + nomUnite(i), unites_[i].octets);
}

const std::vector<unsigned char>* VoixEnMemoire::unite(char a, char b) const {
    if (!unites_) return nullptr;
    const int i = b ? indexPaire(a, b) : indexEspace;
    std::call_once(lues_[i], [this, i] { lire(i); });
    return unites_[i].presente ? &unites_[i].octets : nullptr;
}

struct RenduMemoire::Etat {
    std::vector<std::int16_t> aucune;  // where the renderer points between calls
    Rendeur rendeur{aucune};
    LecteurPaires lecteur{niveauRepos};
    char tenue = 0;        // a letter waiting for its pair, or 0
    bool commence = false;  // the preamble rendered
};

RenduMemoire::RenduMemoire(const VoixEnMemoire& voix) : voix_(voix), etat_(std::make_unique<Etat>()) {}

RenduMemoire::~RenduMemoire() = default;

void RenduMemoire::recommencer() {
    etat_->lecteur = LecteurPaires(niveauRepos);
    etat_->rendeur.fixerPrecedent(niveauDepart / 256);
    etat_->tenue = 0;
    etat_->commence = false;
}

bool RenduMemoire::rendre(std::string_view paires, std::vector<std::int16_t>& sortie, Faute& faute) {
    Etat& e = *etat_;
    e.rendeur.versMemoire(sortie);
    if (!e.commence) {
        rendreBloc(preambule, sizeof preambule, e.lecteur, e.rendeur);
        e.commence = true;
    }
    bool ok = true;
    for (const char c : paires) {
        char a = 0, b = 0;
        if (estLettre(c)) {
            if (!e.tenue) {
                e.tenue = c;
                continue;
            }
            a = e.tenue;
            b = c;
        } else if (c == ' ') {
            a = ' ';  // an odd letter left over is dropped
        } else {
            continue;  // anything else leaves a held letter held
        }
        e.tenue = 0;
        const std::vector<unsigned char>* u = voix_.unite(a, b);
        if (!u) {
            ok = echouer(faute, Faute::fichier, b ? std::string{a, b, '.', 'd', 'p'} : std::string(" .dp"));
            break;
        }
        rendreBloc(u->data(), u->size(), e.lecteur, e.rendeur);
    }
    e.rendeur.vider();
    e.rendeur.versMemoire(e.aucune);
    return ok;
}

void garderLesTampons() {
    // Blocks up to 32 MiB (glibc's most) from the heap, and up to 64 MiB
    // free at its top before it shrinks: above what a sentence needs, so the
    // heap settles after the first few.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace voxcat
