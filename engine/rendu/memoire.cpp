// SPDX-License-Identifier: GPL-3.0-or-later
// Speaking without a working directory: a voice's units read once, pair spelling rendered to samples in memory.
#include "memoire.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fichier.h"
#include "paire.h"
#include "rendeur.h"

namespace voxcat {

namespace {

constexpr int indexEspace = 26 * 26;

bool estLettre(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int indexPaire(char a, char b) { return ((a | 0x20) - 'a') * 26 + ((b | 0x20) - 'a'); }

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
    if (!unite(' ', 0)) {
        if (refusee(' ', 0, faute)) return false;
        return echouer(faute, Faute::voix, dossier);
    }
    if (!aLaDemande)
        for (int i = 0; i < indexEspace; ++i) {
            const char a = static_cast<char>('a' + i / 26), b = static_cast<char>('a' + i % 26);
            if (!unite(a, b) && refusee(a, b, faute)) return false;
        }
    return true;
}

bool VoixEnMemoire::refusee(char a, char b, Faute& faute) const {
    if (!unites_) return false;
    const int i = b ? indexPaire(a, b) : indexEspace;
    unite(a, b);
    if (unites_[i].raison.empty()) return false;
    return !echouer(faute, Faute::fichier, cheminUnite(i), unites_[i].raison);
}

std::string VoixEnMemoire::cheminUnite(int i) const {
    const std::string d = dossier_.empty() || dossier_.back() == '/' ? dossier_ : dossier_ + "/";
    return d + nomUnite(i);
}

void VoixEnMemoire::lire(int i) const {
    Unite& u = unites_[i];
    u.presente = lireFichierVoix(cheminUnite(i), maxOctetsUnite, u.octets, u.raison);
    // A unit that is not there is only missing, as in voxcat's directory.
    if (u.presente || errno == ENOENT) u.raison.clear();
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
            ok = false;
            if (voix_.refusee(a, b, faute)) break;
            echouer(faute, Faute::fichier, b ? std::string{a, b, '.', 'd', 'p'} : std::string(" .dp"));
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
