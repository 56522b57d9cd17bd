// SPDX-License-Identifier: GPL-3.0-or-later
// The render loop: pairs of codes to the bytes of their samples, a block at a time, to a file or to memory.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "paire.h"
#include "rendu.h"

namespace voxcat {

constexpr std::size_t tailleBloc = 1 << 16;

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

    MemoireSegments();
    ~MemoireSegments();
    MemoireSegments(const MemoireSegments&) = delete;
    MemoireSegments& operator=(const MemoireSegments&) = delete;

    static int cle(int A, int B, int d) { return d * 509 + (B - A + 254); }  // duration code, then swing

    // Where a kept segment's words start in mots(), plus one; 0 for one not
    // kept yet. Null when the store could not be made.
    const std::uint32_t* index() const { return index_; }
    const std::uint16_t* mots() const { return mots_; }

    // The words of the segment from level code A to level code B with
    // duration code d, drawn and kept now; null when the store is full.
    [[gnu::noinline]] const std::uint16_t* ajouter(int A, int B, int d);

private:
    static constexpr int nbCles = 255 * 509;
    static constexpr std::size_t capacite = 1 << 19;  // 1 MiB of words

    std::uint32_t* index_;  // calloc: pages of keys never met are never touched
    std::uint16_t* mots_;   // malloc: likewise for words never drawn
    std::size_t plein_ = 0;
};

// The samples of the pairs, a block at a time, into a stream or into memory.
class Rendeur {
public:
    // Writes go straight to out's descriptor (what out holds is written out
    // first); a stream without one is written through.
    explicit Rendeur(std::FILE* out);
    // The samples appended to memoire as a WAV reader sees them, at every vider().
    explicit Rendeur(std::vector<std::int16_t>& memoire) : memoire_(&memoire) {}
    void versMemoire(std::vector<std::int16_t>& memoire) { memoire_ = &memoire; }

    // Renders whole pairs of codes, n bytes (even), every one a code. This is
    // where the time goes.
    void paires(const unsigned char* p, std::size_t n);

    // One pair, as the pair reader yields it.
    void paire(int L, int d) {
        const unsigned char p[2] = {encoder(L), encoder(d)};
        paires(p, 2);
    }

    // Bytes of samples already made, written as they stand. Long ones are
    // not copied: they go out from where they lie, with the buffer around
    // them, in one writev.
    void copier(const unsigned char* p, std::size_t n);
    void fixerPrecedent(int L) { precedent_ = L; }

    // Where the next sample goes in the buffer, and how many times it was
    // written out: the bytes from a mark are all in the buffer while the
    // second has not moved.
    std::size_t position() const { return plein_; }
    unsigned vidages() const { return vidages_; }
    const unsigned char* depuis(std::size_t marque) const { return sortie_ + marque; }

    // The samples so far out; false once a write has failed.
    bool vider();
    bool ecrit() const { return ecrit_; }

private:
    // Room for one more segment, its last group written whole.
    static constexpr std::size_t limite = tailleBloc - 2 * (maxParSegment + 2 * MemoireSegments::groupe);
    static constexpr int maxMorceaux = 256;

    // The buffer since the last piece queued becomes a piece of its own.
    void fermerMorceau() {
        if (plein_ > debutMorceau_) morceaux_[nbMorceaux_++] = {sortie_ + debutMorceau_, plein_ - debutMorceau_};
        debutMorceau_ = plein_;
    }

    std::FILE* out_ = nullptr;
    int fd_ = -1;
    std::vector<std::int16_t>* memoire_ = nullptr;
    iovec morceaux_[maxMorceaux];  // what goes out at the next writev, in order
    int nbMorceaux_ = 0;
    std::size_t debutMorceau_ = 0, enAttente_ = 0;
    MemoireSegments segments_;
    int precedent_ = niveauDepart / 256;  // the previous level, as a level code
    unsigned char sortie_[tailleBloc];
    std::size_t plein_ = 0;
    unsigned vidages_ = 0;
    bool ecrit_ = true;
};

// Renders p[0..n) through the reader: runs of whole pairs in one step, the
// rest pair by pair. False once a write has failed.
inline bool rendreBloc(const unsigned char* p, std::size_t n, LecteurPaires& lecteur, Rendeur& rendeur) {
    return lecteur.parcourir(
        p, n,
        [&](const unsigned char* q, std::size_t k) {
            rendeur.paires(q, k);
            return rendeur.ecrit();
        },
        [&] {
            rendeur.paire(lecteur.amplitude, lecteur.force1);
            return rendeur.ecrit();
        });
}

}  // namespace voxcat
