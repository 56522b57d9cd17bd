// SPDX-License-Identifier: GPL-3.0-or-later
// The phonemes of French text, from libespeak-ng: the one reading of its output that every path takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace voxcat {

// The name of a pause in a phoneme sequence. No occurrence runs across it.
inline const std::string nomPause = "_";

// One phoneme of running speech, named as voix/sons.txt names phonemes.
struct PhonemeLu {
    std::string nom;         // "a", "A~", "n^"... or nomPause
    bool debutMot = false;   // the first phoneme of a word
    bool accent = false;     // stressed (libespeak-ng's primary stress)
    int pause = 0;           // a pause's length as its punctuation asks (epeler.h), ms; 0 for none said
    bool detache = false;    // a word's first phoneme after a break (h aspiré, a glottal onset): nothing runs into it
};

// The table's names for one phoneme name of libespeak-ng (from
// espeak_TextToPhonemes or a phoneme event): stress and length marks,
// liaison and reduction suffixes dropped (t2 is t, @- is @), a pause (_, _:,
// _^_) is nomPause, a break with no sound (_| before an h aspiré, _! a
// glottal onset) nothing; usually one name, none for a name with no French
// sound, two for the few foreign sounds that French says as two. etranger:
// the name is of another language libespeak-ng switched to, said with the
// nearest French sounds.
std::vector<std::string> phonemesFrancais(const std::string& nomEspeak, bool etranger = false);

// The class of a phoneme: vowels (0), nasal consonants, liquids, glides,
// voiceless and voiced stops, voiceless and voiced fricatives (7); -1 for
// another name.
int classePhoneme(const std::string& phoneme);

// Phonemes given in the text itself (a lexicon's entry, SSML's <phoneme>):
// libespeak-ng's names between these two private-use characters, U+E000 and
// U+E001, words apart by spaces ("bOZ'uR"). lirePhonemes reads them as they
// stand, in the flow of the clause around them.
inline constexpr std::string_view debutPhonemes = "\xEE\x80\x80";
inline constexpr std::string_view finPhonemes = "\xEE\x80\x81";
std::string phonemesDansLeTexte(std::string_view noms);

// The phonemes of UTF-8 French text as libespeak-ng's voice "fr" reads it,
// words run together as French runs them (elisions and liaisons are inside
// words), a pause between clauses with the length its punctuation asks.
// Pause marks libespeak-ng sets before a phoneme (_!u, _:b) give the pause
// and keep the phoneme. The text is cleaned first (nettoyer). False, with
// the reason in erreur, when libespeak-ng cannot start. Sets libespeak-ng's
// voice to "fr"; its global state is behind a lock, so that several threads
// may call it (one reading at a time).
bool lirePhonemes(const std::string& texte, std::vector<PhonemeLu>& phonemes, std::string& erreur);

}  // namespace voxcat
