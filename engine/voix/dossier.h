// SPDX-License-Identifier: GPL-3.0-or-later
// Working directories: the voice's units laid out where voxcat reads them, by bare names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lexique.h"

namespace voxcat {

// The voice every program speaks with unless told otherwise.
constexpr const char* nomVoixParDefaut = "naturelle";

// The voices and the engine found from where the running program lies.
// Installed as PREFIX/bin/x: the voices in PREFIX/share/voxcat/voix/NAME and
// PREFIX/bin/voxcat; in a build tree as BUILD/tools/x: BUILD/share/voxcat/voix
// (a link to the source's voix/) and BUILD/engine/voxcat. A program elsewhere
// (the speech module, in speech-dispatcher's directory) finds the voices
// where the package installs them.
std::string dossierDesVoix();
// A library finds the voices from where it lies itself, since the program
// that loads it may lie anywhere: it names their directory once, before any
// voice or lexicon is looked for, and dossierDesVoix gives it from then on.
void fixerDossierDesVoix(const std::string& dossier);
// The user's own voices: $XDG_DATA_HOME/voxcat/voix, by default
// ~/.local/share/voxcat/voix; empty when there is no home to put them in.
std::string dossierDesVoixPersonnelles();
std::string moteurParDefaut();

enum class LieuVoix {
    personnelle,  // among the user's own voices
    installee,    // among the installed voices
    chemin,       // a directory given by its path
    inconnue,     // no voice of that name
};

struct VoixTrouvee {
    std::string nom;      // what it is chosen by: its name, or the path given
    std::string dossier;  // where its units lie (the name given, when unknown)
    LieuVoix lieu = LieuVoix::inconnue;
    // Why a voice found by name cannot speak, in words for the user; empty
    // when it can. A directory given by path is taken as it is.
    std::string defaut;
    bool cacheInstallee = false;  // a user's voice that hides the installed one of its name
};

// Why a voice directory cannot speak, or empty when it can: it cannot be
// read, holds no unit at all, or lacks some of its 677 units (a build or a
// copy that did not end).
std::string defautDeVoix(const std::string& dossier);

// Why nom cannot name a voice, or empty when it can: a name is data that
// lists and protocols carry on one line, so it holds no control character
// (line feed, tab...), nor a "/", and is neither empty, "." nor "..".
std::string defautDeNom(const std::string& nom);

// A voice by its name alone: the user's own, else the installed one. A name
// is a single path component; anything else is unknown here. A directory
// whose name defautDeNom refuses is found, but cannot speak (defaut says why).
VoixTrouvee voixNommee(const std::string& nom);

// The voice a user names, the one search behind every program: a path (with
// a "/"), a voice directory here, else a voice by name (voixNommee), else a
// directory here that holds no voice.
VoixTrouvee chercherVoix(const std::string& nomOuDossier);
// chercherVoix's directory: anything unknown comes back as it was given, so
// that the failure to use it names what the user wrote.
std::string trouverVoix(const std::string& nomOuDossier);

// Every voice by name, sorted, once each: the user's own (those that cannot
// speak too, with why), then the installed ones they do not hide.
std::vector<VoixTrouvee> listerVoix();

// The voices as dire --voix shows them, one a line: the name, where it lies
// (personnelle or installée), its directory, then whether it hides the
// installed voice of its name or why it cannot speak.
std::string presenterVoix(const std::vector<VoixTrouvee>& voix);

// The default voice: VOXCAT_VOIX, when set, names it (a name or a
// directory, as chercherVoix reads it); else nomVoixParDefaut by name, the
// user's own first.
VoixTrouvee chercherVoixParDefaut();
// Its directory.
std::string voixParDefaut();

// True when dossier holds a voice: its space unit "espace.dp" at least.
bool estUneVoix(const std::string& dossier);

// Puts the voice's units into dossier under every name voxcat may ask for: the
// 676 lowercase pairs, each other spelling of a pair as a link to its
// lowercase unit, and " .dp" for the space. With lier the units themselves are
// links into voix, made without looking at them (a unit missing from the voice
// is named by voxcat when a text asks for it); otherwise they are copied and
// must all be there. False with the reason in erreur.
bool poserVoix(const std::string& voix, const std::string& dossier, bool lier, std::string& erreur);

// A working directory for voxcat and pupitre: the units copied, temps/voxcat a
// copy of moteur, the voice's sample text (ordinary French) as temps/texte.txt
// and its respelling as temps/vocal.txt, each unless a text is already there.
bool preparerDossier(const std::string& dossier, const std::string& voix, const std::string& moteur,
                     std::string& erreur);

// The lexicons every program reads: the installed one (share/voxcat/lexique.txt
// beside the voices), then the user's ($XDG_CONFIG_HOME/voxcat/lexique.txt,
// by default ~/.config/voxcat/lexique.txt), whose entries win; read again
// when one of them changes. erreurs says which lines were passed over.
std::shared_ptr<const Lexique> lexiqueParDefaut(std::string& erreurs);

// Where the user's lexicon lies ("" without a home).
std::string cheminLexiqueUtilisateur();

}  // namespace voxcat
