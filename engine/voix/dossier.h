// Working directories: the voice's units laid out where voxcat reads them, by bare names.
#pragma once

#include <string>

namespace voxcat {

// The voice and the engine found from where the running program lies. Installed
// as PREFIX/bin/x: PREFIX/share/voxcat/voix and PREFIX/bin/voxcat; in a build
// tree as BUILD/tools/x: BUILD/share/voxcat/voix (a link to the source's voice)
// and BUILD/engine/voxcat. VOXCAT_VOIX, when set, names the voice instead.
std::string voixParDefaut();
std::string moteurParDefaut();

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
