// SPDX-License-Identifier: GPL-3.0-or-later
// The render loop: S-shaped segments between levels, kept once drawn, and the samples of the pairs to a file or to memory.
#include "rendeur.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace voxcat {

namespace {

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

}  // namespace

float constanteDeTemps(int d) {
    // The product is formed in double, then rounded: d * 0.17f would differ.
    float tau = static_cast<float>(d * 17 * 0.01);
    return tau < 2.0f ? 1.0f : tau;
}

int segment(int P, int T, int d, std::uint16_t* v) {
    return tracer(P, T, d, [v](int k, int x) { v[k] = static_cast<std::uint16_t>(x); });
}

MemoireSegments::MemoireSegments()
    : index_(static_cast<std::uint32_t*>(std::calloc(nbCles, sizeof(std::uint32_t)))),
      mots_(static_cast<std::uint16_t*>(std::malloc(capacite * sizeof(std::uint16_t)))) {}

MemoireSegments::~MemoireSegments() {
    std::free(index_);
    std::free(mots_);
}

const std::uint16_t* MemoireSegments::ajouter(int A, int B, int d) {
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

Rendeur::Rendeur(std::FILE* out) : out_(out), fd_(fileno(out)) { ecrit_ = std::fflush(out) == 0; }

void Rendeur::paires(const unsigned char* p, std::size_t n) {
    // Everything it uses sits in locals, since the stores of samples through
    // a byte pointer could otherwise touch any member.
    const std::uint32_t* const index = segments_.index();
    const std::uint16_t* const mots = segments_.mots();
    unsigned char* const debut = sortie_;
    unsigned char* const fin = sortie_ + limite;
    unsigned char* o = sortie_ + plein_;
    int A = precedent_;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const int L = decoder(p[i]), d = decoder(p[i + 1]);
        if (o > fin) {
            plein_ = static_cast<std::size_t>(o - debut);
            if (!vider()) return;
            o = debut;
        }
        const std::uint32_t position = index ? index[MemoireSegments::cle(A, L, d)] : 0;
        const std::uint16_t* w = position ? mots + (position - 1) : segments_.ajouter(A, L, d);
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
}

void Rendeur::copier(const unsigned char* p, std::size_t n) {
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

bool Rendeur::vider() {
    if (memoire_) {
        // The little-endian words as a WAV reader reads them.
        const std::size_t avant = memoire_->size(), n = plein_ / 2;
        memoire_->resize(avant + n);
        std::int16_t* s = memoire_->data() + avant;
        for (std::size_t k = 0; k < n; ++k)
            s[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(sortie_[2 * k] | sortie_[2 * k + 1] << 8));
    } else if (fd_ >= 0) {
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

}  // namespace voxcat
