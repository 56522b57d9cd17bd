// SPDX-License-Identifier: GPL-3.0-or-later
// One path from French text to finished speech samples, shared by dire, the speech module and pupitre.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "memoire.h"

namespace voxcat {

// How to speak: each at 1 leaves that part as the voice has it.
struct Reglages {
    double vitesse = 1;     // 0.5 to 4: 2 speaks in half the time, the pitch kept
    double hauteur = 1;     // 0.5 to 2: a factor on pitch, intonation and formants kept
    double volume = 1;      // 0 to 2: a factor on amplitude
    bool monotone = false;  // no intonation: the voice's own pitch
    double etendue = 1;     // a factor on the intonation's range: 0 flat, 1 the voice's own, 2 twice
};

// Why a piece gave no speech when it was stopped before its end.
inline const char* const pieceArretee = "arrêtée avant sa fin";

// Why a text gave no speech when it has nothing to say.
inline const char* const rienADire = "rien à dire dans ce texte : ni mot ni signe que la voix sache lire";

// UTF-8 French text to 16-bit mono 44.1 kHz samples, said in pieces
// (ParoleEnPieces) and gathered: respelled by epeler,
// rendered in memory from voix, then through the prosody stage (intonation
// from the text's punctuation unless monotone, then pitch, volume, the
// voice's gain and band as its marques.txt gives them, the limiter and
// speed). Settings
// outside their ranges are brought to the nearest end.
// With every setting at 1 and monotone, the samples are exactly those of
// voxcat's rendu1.wav for the respelled text. A voice whose directory holds
// a database of its recordings (base.h) is spoken from it instead, by unit
// selection (selection.h), its contour only correcting the recorded melody
// (docs/selection.md), its gain applied at every setting. False with the reason in
// erreur (rienADire for a text with nothing the voice can say: only blanks,
// punctuation or a script it does not read; a unit the voice lacks, named as
// voxcat names it; libespeak-ng that cannot start; a bad marques.txt or
// database, named); sortie
// is then empty. When the fault is the rendering's, it is also left in *faute
// (if given), so that a program can word it as voxcat does. libespeak-ng
// keeps global state: one call at a time.
bool direTexte(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r,
               std::vector<std::int16_t>& sortie, std::string& erreur, Faute* faute = nullptr);

// The longest piece of text said at once, in bytes: about a minute of speech,
// whose buffers hold some tens of megabytes at most.
constexpr std::size_t longueurPiece = 600;

// A word said: its first sample and the one past its last.
struct MotPlace {
    std::size_t debut = 0, fin = 0;
};

// A text said piece by piece, each piece's samples finished as it comes: the
// one step from text to sound that every program goes through. Each piece is
// respelled, joined to the piece before it as the text spelled whole would
// be (the pause its punctuation asks for), rendered from the voice going on
// from where the piece before left it, then through the prosody stage (its
// band filter and speed going on too). Pieces cut where couperTexte cuts
// sound as the text said at once, joins included.
class ParoleEnPieces {
public:
    // suite: the text goes on from speech already out (another text of the
    // same message): the head every rendering starts with is left out.
    // arret, when given, is read while a piece said from a database is
    // chosen and joined: once it is true that piece is given up (dire
    // returns false with pieceArretee) and the text is to be dropped.
    ParoleEnPieces(const VoixEnMemoire& voix, const Reglages& r, bool suite = false,
                   const std::atomic<bool>* arret = nullptr);
    ~ParoleEnPieces();
    ParoleEnPieces(const ParoleEnPieces&) = delete;
    ParoleEnPieces& operator=(const ParoleEnPieces&) = delete;

    // The next piece of the text (UTF-8), its samples appended to sortie (the
    // speed may keep the last few periods until the next piece or finir).
    // False with the reason in erreur, as direTexte gives it.
    bool dire(std::string_view piece, std::vector<std::int16_t>& sortie, std::string& erreur,
              Faute* faute = nullptr);

    // True once a piece of the text said a word (until finir).
    bool aDit() const;

    // The words the text's pieces said so far, in order, placed in the
    // samples dire and finir give for the text (from its first, the speed
    // applied: within a period of where they are heard); emptied by finir.
    const std::vector<MotPlace>& mots() const;
    // Forgets the words mots() holds: a reader that has handed them on keeps
    // a long text's words to a piece's, not the whole text's.
    void oublierMots();

    // The text's end: what the speed still holds, appended to sortie. The
    // next piece starts a new text. avecPause: first the pause the last
    // punctuation asks for, as it would stand before a next word (when a word
    // was said), so that texts said one after another keep their pauses.
    void finir(std::vector<std::int16_t>& sortie, bool avecPause = false);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

// Where a text is cut to be said in pieces: after each sentence, as
// genresDesPhrases sees them, and within a sentence longer than longueurMax
// bytes after its last comma, else its last space, before that length (at a
// character's start when it has none). The ends of the pieces, increasing;
// the last is the text's size (none for an empty text).
// premiereProposition: the first sentence is cut after its first clause
// too (a comma or semicolon before a blank, words on both sides), so that
// speech starts once that clause is rendered; it ends rising as before a
// comma, and the rest of the sentence declines from its own start.
std::vector<std::size_t> couperTexte(const std::string& texte, std::size_t longueurMax = longueurPiece,
                                     bool premiereProposition = false);

// Says texte piece by piece through ParoleEnPieces and hands each piece's
// samples to recevoir as they are finished, with the share of the text done
// (0 to 1). recevoir returns false to stop: direEnPieces then returns true
// without the rest. False with the reason as direTexte gives it; for a text
// with nothing to say (rienADire) recevoir is never called.
bool direEnPieces(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r,
                  const std::function<bool(const std::vector<std::int16_t>&, double)>& recevoir,
                  std::string& erreur, Faute* faute = nullptr);

// Reads the period marks of the voice in dossier now rather than at the
// first sentence that needs them; false with the reason (the file and line)
// when its marques.txt is refused.
bool lireMarquesVoix(const std::string& dossier, std::string& erreur);

// Reads what direTexte needs of a voice directory beyond its units, once:
// its marks file and its database, if any, so that the first text is not
// slowed by them. False, naming the file, when one cannot be used: the voice
// is then not to be spoken from.
bool preparerVoix(const std::string& dossier, std::string& erreur);

// The kind of each sentence of a text, in order, from its punctuation: '?'
// when its final marks hold a question mark (whatever the word order), '!'
// for an exclamation mark, ',' for a text that ends on a comma or semicolon
// (a clause the next piece goes on from), '.' otherwise (a full stop, an
// ellipsis, a blank line or the end of the text). Sentences end where finDePhrase says (not
// at 3.5, a.b or the full stop of "M. Dupont"); a sentence with no letter or
// digit counts for none.
std::vector<char> genresDesPhrases(const std::string& texte);

// The same sentences with where each ends in texte (past its marks and the
// quotes or brackets closing it).
struct FinDePhrase {
    std::size_t fin;
    char genre;
};
std::vector<FinDePhrase> finsDesPhrases(const std::string& texte);

}  // namespace voxcat
