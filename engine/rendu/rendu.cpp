// The renderer: S-shaped segments between levels, the WAV header and the render of a coded file.
#include "rendu.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "paire.h"

namespace voxcat {

namespace {

constexpr std::size_t tailleBloc = 1 << 16;

// 1 - exp(-x / tau) for every duration code and step: the shape before it is
// scaled by the half swing. The scaling and its rounding to single precision
// stay per sample, so the cache changes no sample.
struct TableFormes {
    double e[256][maxParSegment / 2 + 2];
    TableFormes() {
        for (int d = 0; d <= 255; ++d) {
            double tau = constanteDeTemps(d);
            for (int x = 0; x <= maxParSegment / 2 + 1; ++x) e[d][x] = 1.0 - std::exp(-x / tau);
        }
    }
};

const TableFormes& formes() {
    static const std::unique_ptr<TableFormes> table = std::make_unique<TableFormes>();
    return *table;
}

// S(x) = (1 - exp(-x / tau)) x h, the product rounded to single precision.
inline double forme(const double* e, int x, double h) {
    return static_cast<float>(e[x] * h);
}

// Draws one segment, handing sample k, value v to poser(k, v); returns the
// count. With y = h + S(x), exact in double and never negative, the four
// truncations toward zero become
//   descending: T + floor(y), then P - ceil(y);
//   ascending:  T - ceil(y),  then P + floor(y).
template <class Poser>
inline int tracer(int P, int T, int d, Poser poser) {
    if (d <= 1) {
        poser(0, T);
        return 1;
    }
    const double* e = formes().e[d];
    const int n1 = d / 2, n2 = d - n1;
    const double h = static_cast<float>(std::abs(P - T) * 0.5);  // exact: P - T is a multiple of 256
    // The conversion of y >= 0 floors it; ceil is floor plus one unless y is whole.
    auto plancher = [&](int x) { return static_cast<int>(h + forme(e, x, h)); };
    auto plafond = [&](int x) {
        const double y = h + forme(e, x, h);
        const int f = static_cast<int>(y);
        return f + (y > f ? 1 : 0);
    };
    if (P > T) {
        for (int x = n1; x >= 1; --x) poser(n1 - x, T + plancher(x));
        for (int x = 1; x <= n2; ++x) poser(n1 + x - 1, P - plafond(x));
    } else {
        for (int x = n1; x >= 1; --x) poser(n1 - x, T - plafond(x));
        for (int x = 1; x <= n2; ++x) poser(n1 + x - 1, P + plancher(x));
    }
    return d;
}

// Segments already drawn, kept as the words they write less their target's
// share: a target at level code L only adds L to each word's high byte (mod
// 256), since both bytes map through b + 128 mod 256. A segment depends
// only on its duration code and its swing in level codes, and speech meets
// the same few again and again. Each is padded to a whole number of
// eight-word groups, two at least: the first two groups are written whatever
// the length, without a branch that speech's varied durations would
// mispredict. The store is bounded: once it is full, further new segments
// are drawn each time.
class MemoireSegments {
public:
    static constexpr int groupe = 8;

    MemoireSegments()
        : index_(static_cast<std::uint32_t*>(std::calloc(nbCles, sizeof(std::uint32_t)))),
          mots_(static_cast<std::uint16_t*>(std::malloc(capacite * sizeof(std::uint16_t)))) {}
    ~MemoireSegments() {
        std::free(index_);
        std::free(mots_);
    }
    MemoireSegments(const MemoireSegments&) = delete;
    MemoireSegments& operator=(const MemoireSegments&) = delete;

    static int cle(int A, int B, int d) { return d * 509 + (B - A + 254); }  // duration code, then swing

    // Where a kept segment's words start in mots(), plus one; 0 for one not
    // kept yet. Null when the store could not be made.
    const std::uint32_t* index() const { return index_; }
    const std::uint16_t* mots() const { return mots_; }

    // The words of the segment from level code A to level code B with
    // duration code d, drawn and kept now; null when the store is full.
    [[gnu::noinline]] const std::uint16_t* ajouter(int A, int B, int d) {
        if (!index_ || !mots_) return nullptr;
        const int n = echantillonsDuCode(d);
        const std::size_t place = std::max<std::size_t>(2 * groupe, (n + groupe - 1) / groupe * groupe);
        if (plein_ + place > capacite) return nullptr;
        std::uint16_t* w = mots_ + plein_;
        const int T = B * 256;
        tracer(A * 256, T, d, [w, T](int k, int v) {
            unsigned char o[2];
            encoderEchantillon(v, o);
            w[k] = static_cast<std::uint16_t>((o[0] | o[1] << 8) - T);  // T's share is L in the high byte
        });
        for (int k = n; k < static_cast<int>(place); ++k) w[k] = 0;
        index_[cle(A, B, d)] = static_cast<std::uint32_t>(plein_ + 1);
        plein_ += place;
        return w;
    }

private:
    static constexpr int nbCles = 255 * 509;
    static constexpr std::size_t capacite = 1 << 19;  // 1 MiB of words

    std::uint32_t* index_;  // calloc: pages of keys never met are never touched
    std::uint16_t* mots_;   // malloc: likewise for words never drawn
    std::size_t plein_ = 0;
};

// Eight words plus the target's share, in file order, little-endian.
inline void ecrireGroupe(const std::uint16_t* w, std::uint16_t haut, unsigned char* o) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One vector add: the sixteen bytes go out as they sit in memory.
    using Mots = std::uint16_t __attribute__((vector_size(16)));
    Mots m;
    std::memcpy(&m, w, sizeof m);
    m += haut;
    std::memcpy(o, &m, sizeof m);
#else
    for (int j = 0; j < MemoireSegments::groupe; ++j) {
        const auto v = static_cast<std::uint16_t>(w[j] + haut);
        o[2 * j] = static_cast<unsigned char>(v);
        o[2 * j + 1] = static_cast<unsigned char>(v >> 8);
    }
#endif
}

void ecrireU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void ecrireU16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

}  // namespace

float constanteDeTemps(int d) {
    // The product is formed in double, then rounded: d * 0.17f would differ.
    float tau = static_cast<float>(d * 17 * 0.01);
    return tau < 2.0f ? 1.0f : tau;
}

int segment(int P, int T, int d, std::uint16_t* v) {
    return tracer(P, T, d, [v](int k, int x) { v[k] = static_cast<std::uint16_t>(x); });
}

bool compterEchantillons(std::FILE* in, const char* nom, std::uint64_t& n, Faute& faute) {
    LecteurPaires lecteur(niveauRepos);
    unsigned char bloc[tailleBloc];
    n = 0;
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, in)) > 0) {
        std::size_t i = 0;
        while (i < lus) {
            if (lecteur.assemble == 0) {
                // The common case, as in rendreFlux: whole pairs of codes.
                const std::size_t debut = i;
                std::uint64_t somme = 0;
                for (; i + 1 < lus; i += 2) {
                    const int L = decoder(bloc[i]), d = decoder(bloc[i + 1]);
                    if (L == pasDeCode || d == pasDeCode) break;
                    somme += static_cast<unsigned>(echantillonsDuCode(d));
                }
                n += somme;
                if (i > debut) {
                    lecteur.amplitude = decoder(bloc[i - 2]);
                    lecteur.force1 = decoder(bloc[i - 1]);
                }
                if (i >= lus) break;
            }
            if (lecteur.nourrir(bloc[i])) n += echantillonsDuCode(lecteur.force1);
            ++i;
        }
    }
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

namespace {

// Writes every piece whole, going on after a short write.
bool ecrireMorceaux(int fd, iovec* v, int n) {
    while (n > 0) {
        const ssize_t k = writev(fd, v, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        std::size_t fait = static_cast<std::size_t>(k);
        while (n > 0 && fait >= v->iov_len) {
            fait -= v->iov_len;
            ++v;
            --n;
        }
        if (n > 0) {
            v->iov_base = static_cast<unsigned char*>(v->iov_base) + fait;
            v->iov_len -= fait;
        }
    }
    return true;
}

// The samples of the pairs, a block at a time into out.
class Rendeur {
public:
    // Writes go straight to out's descriptor (what out holds is written out
    // first); a stream without one is written through.
    explicit Rendeur(std::FILE* out) : out_(out), fd_(fileno(out)) { ecrit_ = std::fflush(out) == 0; }

    // Renders the whole pairs of codes at the start of p[0..n), as long as
    // both bytes are codes; returns how many bytes they took. This is where
    // the time goes: everything it uses sits in locals, since the stores of
    // samples through a byte pointer could otherwise touch any member.
    std::size_t paires(const unsigned char* p, std::size_t n) {
        const std::uint32_t* const index = memoire_.index();
        const std::uint16_t* const mots = memoire_.mots();
        unsigned char* const debut = sortie_;
        unsigned char* const fin = sortie_ + limite;
        unsigned char* o = sortie_ + plein_;
        int A = precedent_;
        std::size_t i = 0;
        for (; i + 1 < n; i += 2) {
            const int L = decoder(p[i]), d = decoder(p[i + 1]);
            if (L == pasDeCode || d == pasDeCode) break;
            if (o > fin) {
                plein_ = static_cast<std::size_t>(o - debut);
                if (!vider()) break;
                o = debut;
            }
            const std::uint32_t position = index ? index[MemoireSegments::cle(A, L, d)] : 0;
            const std::uint16_t* w = position ? mots + (position - 1) : memoire_.ajouter(A, L, d);
            if (w) {
                const int nb = echantillonsDuCode(d);
                const auto haut = static_cast<std::uint16_t>(L << 8);
                // Whole groups: the words past nb are overwritten by the next segment.
                ecrireGroupe(w, haut, o);
                ecrireGroupe(w + MemoireSegments::groupe, haut, o + 2 * MemoireSegments::groupe);
                for (int k = 2 * MemoireSegments::groupe; k < nb; k += MemoireSegments::groupe)
                    ecrireGroupe(w + k, haut, o + 2 * k);
                o += 2 * nb;
            } else {
                o += 2 * tracer(A * 256, L * 256, d, [o](int k, int v) { encoderEchantillon(v, o + 2 * k); });
            }
            A = L;
        }
        precedent_ = A;
        plein_ = static_cast<std::size_t>(o - debut);
        return i;
    }

    // One pair, as the pair reader yields it.
    void paire(int L, int d) {
        const unsigned char p[2] = {encoder(L), encoder(d)};
        paires(p, 2);
    }

    // Bytes of samples already made, written as they stand. Long ones are
    // not copied: they go out from where they lie, with the buffer around
    // them, in one writev.
    void copier(const unsigned char* p, std::size_t n) {
        if (fd_ >= 0 && n >= 512 && ecrit_) {
            fermerMorceau();
            morceaux_[nbMorceaux_++] = {const_cast<unsigned char*>(p), n};
            enAttente_ += n;
            if (nbMorceaux_ + 2 > maxMorceaux || enAttente_ >= tailleBloc) vider();
            return;
        }
        while (n > 0 && ecrit_) {
            if (plein_ == tailleBloc && !vider()) return;
            const std::size_t k = std::min(n, tailleBloc - plein_);
            std::memcpy(sortie_ + plein_, p, k);
            plein_ += k;
            p += k;
            n -= k;
        }
    }
    void fixerPrecedent(int L) { precedent_ = L; }

    // Where the next sample goes in the buffer, and how many times it was
    // written out: the bytes from a mark are all in the buffer while the
    // second has not moved.
    std::size_t position() const { return plein_; }
    unsigned vidages() const { return vidages_; }
    const unsigned char* depuis(std::size_t marque) const { return sortie_ + marque; }

    // The samples so far to out; false once a write has failed.
    bool vider() {
        if (fd_ >= 0) {
            fermerMorceau();
            ecrit_ = ecrit_ && ecrireMorceaux(fd_, morceaux_, nbMorceaux_);
        } else {
            ecrit_ = ecrit_ && std::fwrite(sortie_, 1, plein_, out_) == plein_;
        }
        plein_ = debutMorceau_ = 0;
        nbMorceaux_ = 0;
        enAttente_ = 0;
        ++vidages_;
        return ecrit_;
    }
    bool ecrit() const { return ecrit_; }

private:
    // Room for one more segment, its last group written whole.
    static constexpr std::size_t limite = tailleBloc - 2 * (maxParSegment + 2 * MemoireSegments::groupe);

    // The buffer since the last piece queued becomes a piece of its own.
    void fermerMorceau() {
        if (plein_ > debutMorceau_) morceaux_[nbMorceaux_++] = {sortie_ + debutMorceau_, plein_ - debutMorceau_};
        debutMorceau_ = plein_;
    }

    static constexpr int maxMorceaux = 256;

    std::FILE* out_;
    int fd_;
    iovec morceaux_[maxMorceaux];  // what goes out at the next writev, in order
    int nbMorceaux_ = 0;
    std::size_t debutMorceau_ = 0, enAttente_ = 0;
    MemoireSegments memoire_;
    int precedent_ = niveauDepart / 256;  // the previous level, as a level code
    unsigned char sortie_[tailleBloc];
    std::size_t plein_ = 0;
    unsigned vidages_ = 0;
    bool ecrit_ = true;
};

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
        const unsigned char* b = in.octets();
        std::size_t i = 0;
        while (i < k && rendeur.ecrit()) {
            // Two codes with no pair open close a pair at once: the common
            // case, taken without the reader's state.
            if (lecteur.assemble == 0) {
                const std::size_t pris = rendeur.paires(b + i, k - i);
                if (pris > 0) {
                    i += pris;
                    lecteur.amplitude = decoder(b[i - 2]);
                    lecteur.force1 = decoder(b[i - 1]);
                }
                if (i >= k || !rendeur.ecrit()) break;
            }
            if (lecteur.nourrir(b[i])) rendeur.paire(lecteur.amplitude, lecteur.force1);
            ++i;
        }
        in.avancer(k);
        n -= k;
    }
}

// One unit of whole pairs named by the plan: its first segment drawn, the
// rest copied when kept; rendered and kept otherwise.
void rendreUnite(Lecture& in, const EtapePlan& e, MemoireUnites& memoire, LecteurPaires& lecteur, Rendeur& rendeur) {
    MemoireUnites::Unite& u = memoire.unite(e.unite);
    if (u.gardee && u.taille == e.taille) {
        rendeur.paire(u.niveau, u.duree);
        rendeur.copier(memoire.octets(u), u.octets);
        rendeur.fixerPrecedent(u.niveauFin);
        lecteur.amplitude = u.niveauFin;
        lecteur.force1 = u.dureeFin;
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
                Faute& faute, std::FILE* plan) {
    LecteurPaires lecteur(niveauRepos);
    Rendeur rendeur(out);
    Lecture lecture(in);
    // Lives until the last write: pieces of it may still wait in the rendeur's queue.
    MemoireUnites memoire;
    if (plan) {
        EtapePlan e;
        while (rendeur.ecrit() && std::fread(&e, sizeof e, 1, plan) == 1) {
            // A unit taken whole needs no pair open before it; one of two
            // bytes or fewer has nothing to keep.
            if (e.unite == EtapePlan::brute || lecteur.assemble != 0 || e.taille <= 2)
                rendreOctets(lecture, e.taille, lecteur, rendeur);
            else
                rendreUnite(lecture, e, memoire, lecteur, rendeur);
        }
    }
    // Whatever no plan covered: all of it without one.
    rendreOctets(lecture, UINT64_MAX, lecteur, rendeur);
    const bool ecrit = rendeur.ecrit() && rendeur.vider();
    if (!ecrit) return echouer(faute, Faute::fichier, nomSortie);
    if (std::ferror(in)) return echouer(faute, Faute::fichier, nomEntree);
    if (std::fflush(out) != 0) return echouer(faute, Faute::fichier, nomSortie);
    return true;
}

bool ecrireEntete(const char* entree, const char* sortie, Faute& faute) {
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echouer(faute, Faute::fichier, entree);
    std::uint64_t n = 0;
    const bool lu = compterEchantillons(in, entree, n, faute);
    std::fclose(in);
    if (!lu) return false;
    if (n > maxEchantillons) {
        faute.echantillons = n;
        return echouer(faute, Faute::tropLong, entree);
    }
    std::FILE* out = std::fopen(sortie, "wb");
    if (!out) return echouer(faute, Faute::fichier, sortie);
    unsigned char octets[44];
    entete(static_cast<std::uint32_t>(n), octets);
    const bool ecrit = std::fwrite(octets, 1, sizeof octets, out) == sizeof octets;
    if (std::fclose(out) != 0 || !ecrit) return echouer(faute, Faute::fichier, sortie);
    return true;
}

namespace {

// The samples behind a header already written: one append stream for every
// segment, so that a failure to open it is reported once instead of segments
// silently missing behind the header.
bool ajouterEchantillons(const char* entree, const char* sortie, Faute& faute) {
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echouer(faute, Faute::fichier, entree);
    std::FILE* out = std::fopen(sortie, "ab");
    if (!out) {
        std::fclose(in);
        return echouer(faute, Faute::fichier, sortie);
    }
    bool ok = rendreFlux(in, entree, out, sortie, faute);
    std::fclose(in);
    if (std::fclose(out) != 0 && ok) return echouer(faute, Faute::fichier, sortie);
    return ok;
}

}  // namespace

bool rendreFichier(const char* entree, const char* sortie, Faute& faute) {
    return ecrireEntete(entree, sortie, faute) && ajouterEchantillons(entree, sortie, faute);
}

bool rendreFichier(const char* entree, std::FILE* out, const char* nomSortie, Faute& faute) {
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echouer(faute, Faute::fichier, entree);
    std::uint64_t n = 0;
    bool ok = compterEchantillons(in, entree, n, faute);
    if (ok && n > maxEchantillons) {
        faute.echantillons = n;
        ok = echouer(faute, Faute::tropLong, entree);
    }
    if (ok) {
        unsigned char octets[44];
        entete(static_cast<std::uint32_t>(n), octets);
        ok = std::fwrite(octets, 1, sizeof octets, out) == sizeof octets || echouer(faute, Faute::fichier, nomSortie);
    }
    if (ok && std::fseek(in, 0, SEEK_SET) != 0) ok = echouer(faute, Faute::fichier, entree);
    ok = ok && rendreFlux(in, entree, out, nomSortie, faute);
    std::fclose(in);
    return ok;
}

bool FonctionEntete(int, char*[], Faute& faute) {
    return ecrireEntete("tampon.dp", "rendu1.wav", faute);
}

bool fonctionconvertisseur(int argc, char* argv[], Faute& faute) {
    return FonctionEntete(argc, argv, faute) && ajouterEchantillons("tampon.dp", "rendu1.wav", faute);
}

bool fonctionconvertisseur(int, char*[], Faute& faute, std::uint64_t n, std::FILE* plan) {
    const char* const entree = "tampon.dp";
    const char* const sortie = "rendu1.wav";
    // As the header pass: the buffer file opened, the count checked, and only
    // then "rendu1.wav" created.
    std::FILE* in = std::fopen(entree, "rb");
    if (!in) return echouer(faute, Faute::fichier, entree);
    std::FILE* out = nullptr;
    bool ok = true;
    if (n > maxEchantillons) {
        faute.echantillons = n;
        ok = echouer(faute, Faute::tropLong, entree);
    } else if (!(out = std::fopen(sortie, "wb"))) {
        ok = echouer(faute, Faute::fichier, sortie);
    } else {
        unsigned char octets[44];
        entete(static_cast<std::uint32_t>(n), octets);
        ok = (std::fwrite(octets, 1, sizeof octets, out) == sizeof octets || echouer(faute, Faute::fichier, sortie)) &&
             rendreFlux(in, entree, out, sortie, faute, plan);
        if (std::fclose(out) != 0 && ok) ok = echouer(faute, Faute::fichier, sortie);
    }
    std::fclose(in);
    return ok;
}

}  // namespace voxcat
