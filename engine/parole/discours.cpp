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

}  // namespace

bool direMorceaux(const VoixEnMemoire& voix, const std::vector<Morceau>& morceaux, const Reglages& r,
                  const RecevoirSon& recevoir, std::string& erreur, Faute* faute, const Diction& d) {
    erreur.clear();
    std::atomic<bool> arretLocal{false};
    std::atomic<bool>& arret = d.arret ? *d.arret : arretLocal;
    // The share done: by the bytes of text said, across the pieces.
    std::size_t total = 0, faits = 0;
    for (const Morceau& m : morceaux) total += m.contenu.size();
    bool ecoute = true;  // recevoir still wants samples
    const Elocution* suivie = nullptr;
    const auto fait = [&] {
        const std::size_t ici = faits + (suivie ? suivie->position() : 0);
        return total ? std::min(1.0, static_cast<double>(ici) / total) : 1.0;
    };
    Elocution elocution(
        voix,
        [&](std::vector<std::int16_t>&& son) {
            if (!ecoute) return;
            if (!recevoir(son, fait())) {
                ecoute = false;
                arret = true;
            }
        },
        true);
    // The speech's words where recevoir has them: the breaks' silence counted in.
    std::size_t silences = 0;
    if (d.mot)
        elocution.suivreMots([&](const MotDit& mot) { d.mot({mot.debut + silences, mot.fin + silences, mot.texte}); });
    for (std::size_t k = 0; k < morceaux.size() && !arret; ++k) {
        const Morceau& m = morceaux[k];
        switch (m.genre) {
            case Morceau::texte:
            case Morceau::epeler: {
                std::string texte = m.contenu;
                if (m.genre == Morceau::epeler) {
                    texte.clear();
                    for (const Segment& s : epelerTexte(m.contenu, Capitales::aucune)) texte += s.texte + ' ';
                }
                suivie = &elocution;
                const bool dit = elocution.dire(texte, fois(r, m), arret, erreur, faute);
                suivie = nullptr;
                if (!dit) return false;
                faits += m.contenu.size();
                break;
            }
            case Morceau::silence:
                if (m.millisecondes <= 0) break;
                // The break is the pause: the one the text's end would have asked for is not added.
                elocution.terminer();
                if (ecoute) {
                    // The rest level the units' samples carry, so that the pause joins the speech around it.
                    const std::vector<std::int16_t> son(static_cast<std::size_t>(m.millisecondes) * taux / 1000,
                                                        sonEntendu(niveauDepart));
                    silences += son.size();
                    if (!recevoir(son, fait())) ecoute = false, arret = true;
                }
                break;
            case Morceau::marque:
                elocution.clore();
                if (d.marque) d.marque(m.contenu);
                break;
        }
    }
    if (arret) return true;
    elocution.terminer();
    if (!elocution.aDit()) {
        erreur = rienADire;
        return false;
    }
    return true;
}

bool direDocument(const VoixEnMemoire& voix, const std::string& texte, const Reglages& r, const RecevoirSon& recevoir,
                  std::string& erreur, Faute* faute, const Diction& d) {
    std::shared_ptr<const Lexique> lexique = d.lexique;
    if (!lexique) {
        std::string ignore;
        lexique = lexiqueParDefaut(ignore);
    }
    std::vector<Morceau> morceaux;
    if (!lireDocument(texte, d.genre, lexique.get(), morceaux, erreur, d.strict)) return false;
    return direMorceaux(voix, morceaux, r, recevoir, erreur, faute, d);
}

}  // namespace voxcat
