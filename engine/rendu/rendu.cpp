// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer: the count of samples, the WAV header and the render of a coded file.
#include "rendu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fichier.h"
#include "paire.h"
#include "rendeur.h"

namespace voxcat {

namespace {

void ecrireU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void ecrireU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

bool compterEchantillons(std::FILE* in, const char* nom, std::uint64_t& n, Faute& faute) {
    LecteurPaires lecteur(niveauRepos);
    unsigned char bloc[tailleBloc];
    n = 0;
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, in)) > 0) compterPaires(lecteur, bloc, lus, n);
    if (std::ferror(in)) return echouer(faute, Faute::fichier, nom);
    return true;
}

void entete(std::uint32_t n, unsigned char* o) {
    const std::uint32_t donnees = 2 * n;
    std::copy_n("RIFF", 4, o);
    ecrireU32(o + 4, donnees + 36);  // +36: "WAVE", the fmt chunk and the data chunk head
    std::copy_n("WAVE", 4, o + 8);
    std::copy_n("fmt ", 4, o + 12);
    ecrireU32(o + 16, 16);      // fmt chunk size
    ecrireU16(o + 20, 1);       // PCM
    ecrireU16(o + 22, 1);       // one channel
    ecrireU32(o + 24, 44100);   // samples per second
    ecrireU32(o + 28, 88200);   // bytes per second: 44100 x 2
    ecrireU16(o + 32, 2);       // bytes per frame
    ecrireU16(o + 34, 16);      // bits per sample
    std::copy_n("data", 4, o + 36);
    ecrireU32(o + 40, donnees);
}

bool ecrireSon(std::FILE* out, const char* nomSortie, const std::vector<std::int16_t>& echantillons, Faute& faute) {
    if (echantillons.size() > maxEchantillons) {
        faute.echantillons = echantillons.size();
        return echouer(faute, Faute::tropLong, nomSortie);
    }
    unsigned char octets[tailleBloc];
    entete(static_cast<std::uint32_t>(echantillons.size()), octets);
    std::size_t plein = 44;
    for (const std::int16_t v : echantillons) {
        if (plein == sizeof octets) {
            if (std::fwrite(octets, 1, plein, out) != plein) return echouer(faute, Faute::fichier, nomSortie);
            plein = 0;
        }
        const auto mot = static_cast<std::uint16_t>(v);
        octets[plein++] = static_cast<unsigned char>(mot);
        octets[plein++] = static_cast<unsigned char>(mot >> 8);
    }
    if (std::fwrite(octets, 1, plein, out) != plein || std::fflush(out) != 0)
        return echouer(faute, Faute::fichier, nomSortie);
    return true;
}

namespace {

// The buffer file read a block at a time.
class Lecture {
public:
    explicit Lecture(std::FILE* in) : in_(in) {}
    // True with bytes to take, reading more when none are left.
    bool remplir() {
        if (pos_ < fin_) return true;
        pos_ = 0;
        fin_ = std::fread(bloc_, 1, sizeof bloc_, in_);
        return fin_ > 0;
    }
    const unsigned char* octets() const { return bloc_ + pos_; }
    std::size_t reste() const { return fin_ - pos_; }
    void avancer(std::size_t n) { pos_ += n; }
    void sauter(std::uint64_t n) {
        while (n > 0 && remplir()) {
            const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, reste()));
            pos_ += k;
            n -= k;
        }
    }

private:
    std::FILE* in_;
    unsigned char bloc_[tailleBloc];
    std::size_t pos_ = 0, fin_ = 0;
};

// Units met again and again (the same file, through the plan the assembly
// made), kept as the bytes of samples they write after their first segment:
// only the first depends on what comes before the unit. A unit is kept the
// first time its samples all stay in the output buffer; the store is bounded.
class MemoireUnites {
public:
    struct Unite {
        bool gardee = false;
        std::uint32_t taille = 0;       // its bytes in the buffer file
        std::size_t debut = 0, octets = 0;  // its samples after the first segment, in the store
        int niveau = 0, duree = 0;      // its first pair
        int niveauFin = 0, dureeFin = 0;  // its last pair
    };
    ~MemoireUnites() { std::free(octets_); }

    Unite& unite(std::uint32_t numero) {
        if (numero >= unites_.size()) unites_.resize(numero + 1);
        return unites_[numero];
    }
    const unsigned char* octets(const Unite& u) const { return octets_ + u.debut; }
    void garder(Unite& u, const unsigned char* p, std::size_t n) {
        if (!octets_) octets_ = static_cast<unsigned char*>(std::malloc(capacite));  // pages touched as filled
        if (!octets_ || plein_ + n > capacite) return;
        std::memcpy(octets_ + plein_, p, n);
        u.debut = plein_;
        u.octets = n;
        u.gardee = true;
        plein_ += n;
    }

private:
    static constexpr std::size_t capacite = 3 << 19;  // 1.5 MiB
    std::vector<Unite> unites_;
    unsigned char* octets_ = nullptr;
    std::size_t plein_ = 0;
};

// Renders n bytes of the buffer file, or all that is left, through the pair reader.
void rendreOctets(Lecture& in, std::uint64_t n, LecteurPaires& lecteur, Rendeur& rendeur) {
    while (n > 0 && rendeur.ecrit() && in.remplir()) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, in.reste()));
        rendreBloc(in.octets(), k, lecteur, rendeur);
        in.avancer(k);
        n -= k;
    }
}

// One unit of whole pairs named by the plan: its first segment drawn, the
// rest copied when kept; rendered and kept otherwise.
void rendreUnite(Lecture& in, const Plan::Etape& e, MemoireUnites& memoire, LecteurPaires& lecteur, Rendeur& rendeur) {
    MemoireUnites::Unite& u = memoire.unite(e.unite);
    if (u.gardee && u.taille == e.taille) {
        rendeur.paire(u.niveau, u.duree);
        rendeur.copier(memoire.octets(u), u.octets);
        rendeur.fixerPrecedent(u.niveauFin);
        lecteur.apresPaires(u.niveauFin, u.dureeFin);
        in.sauter(e.taille);
        return;
    }
    rendreOctets(in, 2, lecteur, rendeur);
    const int niveau = lecteur.amplitude, duree = lecteur.force1;
    const std::size_t marque = rendeur.position();
    const unsigned vidages = rendeur.vidages();
    rendreOctets(in, e.taille - 2, lecteur, rendeur);
    if (!u.gardee && rendeur.vidages() == vidages && rendeur.ecrit()) {
        u.taille = e.taille;
        u.niveau = niveau;
        u.duree = duree;
        u.niveauFin = lecteur.amplitude;
        u.dureeFin = lecteur.force1;
        memoire.garder(u, rendeur.depuis(marque), rendeur.position() - marque);
    }
}

}  // namespace

bool rendreFlux(std::FILE* in, const char* nomEntree, std::FILE* out, const char* nomSortie,
                Faute& faute, Plan* plan) {
    LecteurPaires lecteur(niveauRepos);
    Rendeur rendeur(out);
    Lecture lecture(in);
    // Lives until the last write: pieces of it may still wait in the rendeur's queue.
    MemoireUnites memoire;
    Plan::Etape e;
    while (plan && rendeur.ecrit() && plan->suivante(e)) {
        // A unit taken whole needs no pair open before it; one of two
        // bytes or fewer has nothing to keep.
        if (e.unite == Plan::brute || !lecteur.libre() || e.taille <= 2)
            rendreOctets(lecture, e.taille, lecteur, rendeur);
        else
            rendreUnite(lecture, e, memoire, lecteur, rendeur);
    }
    // Whatever no plan covered: all of it without one.
    rendreOctets(lecture, UINT64_MAX, lecteur, rendeur);
    const bool ecrit = rendeur.ecrit() && rendeur.vider();
    if (!ecrit) return echouer(faute, Faute::fichier, nomSortie);
    if (std::ferror(in)) return echouer(faute, Faute::fichier, nomEntree);
    if (std::fflush(out) != 0) return echouer(faute, Faute::fichier, nomSortie);
    return true;
}

namespace {

// Where the WAV stream goes: a stream already open, or a file created at nom
// once the count is known to fit, so that a text too long leaves it untouched.
struct Sortie {
    std::FILE* flux;
    const char* nom;
};

// Count, header, stream: the one path from a coded file to a WAV file. The
// count is the assembly's when it gives one, else a first pass over the file.
// With enteteSeule the samples are left for later.
bool compterEtRendre(const char* entree, Sortie sortie, Faute& faute, const std::uint64_t* compte = nullptr,
                     Plan* plan = nullptr, bool enteteSeule = false) {
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echouer(faute, Faute::fichier, entree);
    std::uint64_t n = compte ? *compte : 0;
    bool ok = compte || (compterEchantillons(in, entree, n, faute) &&
                         (std::fseek(in, 0, SEEK_SET) == 0 || echouer(faute, Faute::fichier, entree)));
    if (ok && n > maxEchantillons) {
        faute.echantillons = n;
        ok = echouer(faute, Faute::tropLong, entree);
    }
    // A file created at its name is written through a SortieFichier: whole
    // once every sample is in it, or not at all.
    SortieFichier fichier;
    fichier.refuser(entree);
    std::FILE* out = sortie.flux;
    if (ok && !out) {
        out = fichier.ouvrir(sortie.nom) ? fichier.flux() : nullptr;
        if (!out) ok = echouer(faute, Faute::fichier, sortie.nom, fichier.raison());
    }
    if (ok) {
        unsigned char octets[44];
        entete(static_cast<std::uint32_t>(n), octets);
        ok = std::fwrite(octets, 1, sizeof octets, out) == sizeof octets || echouer(faute, Faute::fichier, sortie.nom);
    }
    if (ok && !enteteSeule) ok = rendreFlux(in, entree, out, sortie.nom, faute, plan);
    const int e = errno;
    std::fclose(in);
    if (!sortie.flux && out) {
        // The writes' reason, else the file's own.
        if (!ok && faute.nom == sortie.nom && e) fichier.echec(e);
        if (ok && !fichier.finir()) ok = echouer(faute, Faute::fichier, sortie.nom, fichier.raison());
        if (!ok && faute.nom == sortie.nom && faute.raison.empty()) faute.raison = fichier.raison();
    }
    return ok;
}

}  // namespace

bool ecrireEntete(const char* entree, const char* sortie, Faute& faute) {
    return compterEtRendre(entree, {nullptr, sortie}, faute, nullptr, nullptr, true);
}

bool rendreFichier(const char* entree, const char* sortie, Faute& faute) {
    return compterEtRendre(entree, {nullptr, sortie}, faute);
}

bool rendreFichier(const char* entree, std::FILE* out, const char* nomSortie, Faute& faute) {
    return compterEtRendre(entree, {out, nomSortie}, faute);
}

bool rendreMemoire(const std::vector<unsigned char>& octets, const char* nomEntree, std::FILE* out,
                   const char* nomSortie, Faute& faute) {
    static const unsigned char rien = 0;
    std::FILE* in = fmemopen(const_cast<unsigned char*>(octets.empty() ? &rien : octets.data()), octets.size(), "rb");
    if (!in) return echouer(faute, Faute::fichier, nomEntree);
    std::uint64_t n = 0;
    bool ok = compterEchantillons(in, nomEntree, n, faute);
    if (ok && n > maxEchantillons) {
        faute.echantillons = n;
        ok = echouer(faute, Faute::tropLong, nomEntree);
    }
    std::rewind(in);
    unsigned char tete[44];
    entete(static_cast<std::uint32_t>(n), tete);
    ok = ok && (std::fwrite(tete, 1, sizeof tete, out) == sizeof tete || echouer(faute, Faute::fichier, nomSortie));
    ok = ok && rendreFlux(in, nomEntree, out, nomSortie, faute);
    std::fclose(in);
    return ok;
}

bool FonctionEntete(int, char*[], Faute& faute) {
    return ecrireEntete("tampon.dp", "rendu1.wav", faute);
}

bool fonctionconvertisseur(int, char*[], Faute& faute) {
    return rendreFichier("tampon.dp", "rendu1.wav", faute);
}

bool fonctionconvertisseur(int, char*[], Faute& faute, std::uint64_t n, Plan* plan) {
    return compterEtRendre("tampon.dp", {nullptr, "rendu1.wav"}, faute, &n, plan);
}

}  // namespace voxcat
