// SPDX-License-Identifier: GPL-3.0-or-later
// Working directories: the voice's units laid out where voxcat reads them, by bare names.
#pragma once

#include <string>
#include <vector>

namespace voxcat {

// The voice every program speaks with unless told otherwise.
constexpr const char* nomVoixParDefaut = "naturelle";

// The voices and the engine found from where the running program lies.
// Installed as PREFIX/bin/x: the voices in PREFIX/share/voxcat/voix/NAME and
// PREFIX/bin/voxcat; in a build tree as BUILD/tools/x: BUILD/share/voxcat/voix
// (a link to the source's voix/) and BUILD/engine/voxcat.
std::string dossierDesVoix();
// The default voice's directory; VOXCAT_VOIX, when set, names the voice
// instead (a name or a directory, as trouverVoix reads it).
std::string voixParDefaut();
std::string moteurParDefaut();

// A voice named by the user: an existing directory, or else the name of an
// installed voice. Anything else comes back as it was given, so that the
// failure to use it names what the user wrote.
std::string trouverVoix(const std::string& nomOuDossier);
// True when dossier holds a voice: its space unit "espace.dp" at least.
bool estUneVoix(const std::string& dossier);
// The names of the installed voices, sorted.
std::vector<std::string> listerVoix();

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

}  // namespace voxcat
