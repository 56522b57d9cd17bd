// SPDX-License-Identifier: GPL-3.0-or-later
// A document said whole: the front end's pieces (text, pauses, marks, spelling, prosody) through the one pipeline.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diretexte.h"
#include "document.h"
#include "dossier.h"  // lexiqueParDefaut: the lexicons every program reads
#include "lexique.h"
#include "memoire.h"
#include "mots.h"

namespace voxcat {

// How a document is said beyond the voice's settings.
struct Diction {
    GenreTexte genre = GenreTexte::automatique;
    std::shared_ptr<const Lexique> lexique;  // null: lexiqueParDefaut()
    bool strict = true;                      // malformed SSML is refused, not read as it can be
    std::atomic<bool>* arret = nullptr;      // set: the speech is given up where it stands
    // A <mark> reached: its name, before the samples that follow it.
    std::function<void(const std::string&)> marque;
    // Each word said, placed in the samples handed to recevoir (from the
    // first), once its piece is rendered.
    RecevoirMot mot;
};

using RecevoirSon = std::function<bool(const std::vector<std::int16_t>&, double)>;

// Says the pieces one after another, each text with the settings times its
// prosody's factors, a break as that much silence, a mark handed to
// d.marque, spelled text letter by letter; each finished stretch of samples
// goes to recevoir with the share of the document done (0 to 1); recevoir
// returns false to stop (then true is returned without the rest). A piece
// that cannot be said ends it: false with the reason (rienADire when nothing
// at all was said), the rendering's fault in *faute.
bool direMorceaux(const VoixEnMemoire& voix, const std::vector<Morceau>& morceaux, const Reglages& r,
                  const RecevoirSon& recevoir, std::string& erreur, Faute* faute = nullptr, const Diction& d = {});

// A text as people give it (plain text or SSML), through the front end
// (lireDocument with the lexicon) and direMorceaux: the entry of dire, the
// speech module, pupitre and the server. Plain text with every factor at 1
// gives the very samples of direEnPieces on the normalised text.
bool direDocument(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r, const RecevoirSon& recevoir,
                  std::string& erreur, Faute* faute = nullptr, const Diction& d = {});

}  // namespace voxcat
