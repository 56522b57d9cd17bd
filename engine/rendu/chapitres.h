// SPDX-License-Identifier: GPL-3.0-or-later
// An audiobook written chapter by chapter: one file per chapter and a playlist, or one file with chapter marks and tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sortie.h"

namespace voxcat {

// The formats of a book in one file, written by the ffmpeg program: MP4
// (m4b, m4a: AAC, its chapters as MP4 chapters), MP3 (ID3v2 CHAP frames),
// Opus, Ogg Vorbis and FLAC (Vorbis CHAPTERnnn comments).
enum class FormatLivre { m4b, mp3, opus, ogg, flac };

// The format a book's output name says by its extension; false for another.
bool formatLivreDeSortie(const std::string& nom, FormatLivre& format);

// An output that names a directory: ends with '/' or is one.
bool estDossier(const std::string& nom);

struct Etiquettes {
    std::string titre, auteur;
};

struct MarqueChapitre {
    std::string titre;
    std::uint64_t debut, fin;  // samples at 44.1 kHz from the book's start
};

// ffmpeg's metadata file (;FFMETADATA1): the tags, then each chapter with
// its bounds in samples, '=', ';', '#', '\' and line breaks escaped.
// enCommentaires: the chapters as Vorbis comments of their own
// (CHAPTER001=00:00:00.000, CHAPTER001NAME=...), to the millisecond, as
// Ogg and FLAC players read them.
std::string metadonneesFfmpeg(const Etiquettes& e, const std::vector<MarqueChapitre>& chapitres,
                              bool enCommentaires = false);

// A chapter's file name in a book's directory: its number, then its title
// with no '/', no control character, no leading dot, at most 80 bytes.
std::string nomDeChapitre(std::size_t numero, const std::string& titre, const std::string& extension);

// The book as it is said: each chapter's samples into a file of its own as
// they come (a FLAC part beside a one-file output, the chapter's own file
// in a directory), each whole or not at all; a chapter finished stays, so
// that a book interrupted goes on from there (reprendre). finir writes the
// playlist (livre.m3u), or has ffmpeg join the parts into the one file with
// the chapters' marks and the book's tags, then takes the parts away.
class LivreAudio {
public:
    LivreAudio();
    ~LivreAudio();
    LivreAudio(const LivreAudio&) = delete;
    LivreAudio& operator=(const LivreAudio&) = delete;

    // sortie: a directory (estDossier), its files in formatDossier, or a
    // file in a FormatLivre. identite: what the book and its speech are (the
    // text, the voice, the settings): parts left by another are not taken up.
    // reprendre: the chapters finished before are kept; else all are said
    // afresh. False with the message.
    bool ouvrir(const std::string& sortie, FormatSon formatDossier, const Etiquettes& etiquettes,
                const std::string& identite, bool reprendre, std::string& erreur);

    // Whether chapter i (from 0) was finished by an earlier run; its title is kept for the marks.
    bool dejaFait(std::size_t i, const std::string& titre);

    // Chapter i begins (its samples go to ecrire), then ends (finirChapitre).
    bool commencer(std::size_t i, const std::string& titre, std::string& erreur);
    bool ecrire(const std::int16_t* echantillons, std::size_t n, std::string& erreur);
    bool finirChapitre(std::string& erreur);

    // The playlist, or the one file; false with the message.
    bool finir(std::string& erreur);

private:
    struct Etat;
    std::unique_ptr<Etat> etat_;
};

}  // namespace voxcat
