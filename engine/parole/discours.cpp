// SPDX-License-Identifier: GPL-3.0-or-later
// A document's pieces said one after another through Elocution, with the lexicons every program reads.
#include "discours.h"

#include <algorithm>

#include "dossier.h"
#include "elocution.h"
#include "lecture.h"
#include "rendu.h"

namespace voxcat {

namespace {

constexpr int taux = 44100;

// A setting times a factor, brought within its range by the stage.
Reglages fois(Reglages r, const Morceau& m) {
    r.vitesse *= m.vitesse;
    r.hauteur *= m.hauteur;
    r.volume *= m.volume;
    return r;
}

// A document said piece after piece, as they come: one speech, the share
// done counted in the bytes of text given for the whole.
class Discours {
public:
    Discours(const VoixEnMemoire& voix, const Reglages& r, const RecevoirSon& recevoir, Faute* faute,
             const Diction& d, std::size_t total)
        : reglages_(r), recevoir_(recevoir), faute_(faute), d_(d), total_(total),
          arret_(d.arret ? *d.arret : arretLocal_),
          elocution_(
              voix,
              [this](std::vector<std::int16_t>&& son) {
                  if (!ecoute_) return;
                  if (!recevoir_(son, fait())) {
                      ecoute_ = false;
                      arret_ = true;
                  }
              },
              true) {
        // The speech's words where recevoir has them: the breaks' silence counted in.
        if (d_.mot)
            elocution_.suivreMots(
                [this](const MotDit& mot) { d_.mot({mot.debut + silences_, mot.fin + silences_, mot.texte}); });
    }

    bool arrete() const { return arret_; }

    // One piece, which stands for octets bytes of the document (its own
    // length by default); false with the reason when it cannot be said.
    bool dire(const Morceau& m, std::string& erreur, std::size_t octets = std::string::npos) {
        if (octets == std::string::npos) octets = m.contenu.size();
        switch (m.genre) {
            case Morceau::texte:
            case Morceau::epeler: {
                std::string texte = m.contenu;
                if (m.genre == Morceau::epeler) {
                    texte.clear();
                    for (const Segment& s : epelerTexte(m.contenu, Capitales::aucune)) texte += s.texte + ' ';
                }
                enCours_ = octets;
                tailleEnCours_ = texte.size();
                const bool dit = elocution_.dire(texte, fois(reglages_, m), arret_, erreur, faute_);
                enCours_ = tailleEnCours_ = 0;
                if (!dit) return false;
                faits_ += octets;
                break;
            }
            case Morceau::silence:
                faits_ += octets;
                if (m.millisecondes <= 0) break;
                // The break is the pause: the one the text's end would have asked for is not added.
                elocution_.terminer();
                if (ecoute_) {
                    // The rest level the units' samples carry, so that the pause joins the speech around it.
                    const std::vector<std::int16_t> son(static_cast<std::size_t>(m.millisecondes) * taux / 1000,
                                                        sonEntendu(niveauDepart));
                    silences_ += son.size();
                    if (!recevoir_(son, fait())) ecoute_ = false, arret_ = true;
                }
                break;
            case Morceau::marque:
                faits_ += octets;
                elocution_.clore();
                if (d_.marque) d_.marque(m.contenu);
                break;
        }
        return true;
    }

    // The document's end; rienADire when no word was said.
    bool finir(std::string& erreur) {
        if (arret_) return true;
        elocution_.terminer();
        if (!elocution_.aDit()) {
            erreur = rienADire;
            return false;
        }
        return true;
    }

private:
    Reglages reglages_;
    const RecevoirSon& recevoir_;
    Faute* faute_;
    const Diction& d_;
    std::size_t total_, faits_ = 0, silences_ = 0;
    std::atomic<bool> arretLocal_{false};
    std::atomic<bool>& arret_;
    bool ecoute_ = true;  // recevoir still wants samples
    // The text being said: the document's bytes it stands for, and its own length.
    std::size_t enCours_ = 0, tailleEnCours_ = 0;
    Elocution elocution_;

    double fait() const {
        double ici = static_cast<double>(faits_);
        if (tailleEnCours_)
            ici += static_cast<double>(enCours_) * static_cast<double>(elocution_.position()) /
                   static_cast<double>(tailleEnCours_);
        return total_ ? std::min(1.0, ici / static_cast<double>(total_)) : 1.0;
    }
};

// How much plain text is read through the front end at a time: a book's
// first words are heard once its first sentences are normalised, not its last.
constexpr std::size_t fenetreTexte = 8192;

// The end of the next stretch of plain text to read from debut: after its
// last sentence (or the last place couperTexte would cut) within the
// window, the text's end when it is within it.
std::size_t finDeTranche(const std::string& texte, std::size_t debut) {
    if (texte.size() - debut <= fenetreTexte) return texte.size();
    const std::vector<std::size_t> fins = couperTexte(texte.substr(debut, fenetreTexte));
    // The window's own end may fall within a sentence or a character: the cut before it.
    return fins.size() >= 2 ? debut + fins[fins.size() - 2] : debut + fins.back();
}

}  // namespace

bool direMorceaux(const VoixEnMemoire& voix, const std::vector<Morceau>& morceaux, const Reglages& r,
                  const RecevoirSon& recevoir, std::string& erreur, Faute* faute, const Diction& d) {
    erreur.clear();
    std::size_t total = 0;
    for (const Morceau& m : morceaux) total += m.contenu.size();
    Discours discours(voix, r, recevoir, faute, d, total);
    for (const Morceau& m : morceaux) {
        if (discours.arrete()) break;
        if (!discours.dire(m, erreur)) return false;
    }
    return discours.finir(erreur);
}

bool direDocument(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r, const RecevoirSon& recevoir,
                  std::string& erreur, Faute* faute, const Diction& d) {
    erreur.clear();
    std::shared_ptr<const Lexique> lexique = d.lexique;
    if (!lexique) {
        std::string ignore;
        lexique = lexiqueParDefaut(ignore);
    }
    const bool ssml = d.genre == GenreTexte::ssml || (d.genre == GenreTexte::automatique && estSsml(texte));
    if (ssml) {
        std::vector<Morceau> morceaux;
        if (!lireDocument(texte, GenreTexte::ssml, lexique.get(), morceaux, erreur, d.strict)) return false;
        return direMorceaux(voix, morceaux, r, recevoir, erreur, faute, d);
    }
    // Plain text, a stretch of whole sentences at a time through the front end.
    Discours discours(voix, r, recevoir, faute, d, texte.size());
    for (std::size_t debut = 0; debut < texte.size() && !discours.arrete();) {
        const std::size_t fin = finDeTranche(texte, debut);
        std::vector<Morceau> morceaux;
        lireDocument(std::string_view(texte).substr(debut, fin - debut), GenreTexte::texte, lexique.get(), morceaux,
                     erreur, d.strict);
        for (const Morceau& m : morceaux)
            if (!discours.dire(m, erreur, fin - debut)) return false;
        debut = fin;
    }
    return discours.finir(erreur);
}

}  // namespace voxcat
