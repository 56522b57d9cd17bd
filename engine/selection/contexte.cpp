// SPDX-License-Identifier: GPL-3.0-or-later
// Contexts of phones: one reckoning of words, syllables and stretches for the database and the text.
#include "contexte.h"

#include <algorithm>

namespace voxcat {

namespace {

std::int16_t borne(long v) { return static_cast<std::int16_t>(std::clamp(v, 0L, static_cast<long>(positionMax))); }

bool obstruante(int classe) { return classe >= 4 && classe <= 7; }
bool liquideOuGlissante(int classe) { return classe == 2 || classe == 3; }

}  // namespace

bool traitOrdonne(Trait t) {
    return t == traitAccent || (t >= traitPhoneMotDebut && t <= traitGroupeFin) || t == traitQuestion;
}

const char* nomTrait(Trait t) {
    static const char* const noms[nombreTraits] = {
        "phoneme",         "classe",          "avant",           "apres",           "avant2",
        "apres2",          "classeAvant",     "classeApres",     "classeAvant2",    "classeApres2",
        "accent",          "partSyllabe",     "phoneMotDebut",   "phoneMotFin",     "syllabeMotDebut",
        "syllabeMotFin",   "motGroupeDebut",  "motGroupeFin",    "syllabeGroupeDebut", "syllabeGroupeFin",
        "phoneGroupeDebut", "phoneGroupeFin", "groupeDebut",     "groupeFin",       "finGroupe",
        "question"};
    return t < nombreTraits ? noms[t] : "?";
}

void contextesGroupe(const std::vector<PhoneDuGroupe>& g, const PlaceGroupe& place, int pause,
                     std::vector<Contexte>& sortie) {
    const long n = static_cast<long>(g.size());
    // Words: a stretch's first phone starts one whatever its flag says.
    std::vector<long> mot(n), debutMot(n), finMot(n);
    long mots = 0;
    for (long i = 0; i < n; ++i) {
        if (i == 0 || g[i].debutMot) ++mots;
        mot[i] = mots - 1;
    }
    for (long i = 0; i < n; ++i) debutMot[i] = (i > 0 && mot[i - 1] == mot[i]) ? debutMot[i - 1] : i;
    for (long i = n - 1; i >= 0; --i) finMot[i] = (i + 1 < n && mot[i + 1] == mot[i]) ? finMot[i + 1] : i;
    // Syllables: one per vowel; a consonant belongs to the next vowel's
    // (its onset) unless no vowel follows in its word, or it is not the last
    // of the consonants between two vowels (an obstruent before a liquid or
    // a glide goes with them).
    const auto voyelle = [&](long i) { return g[i].classe == 0; };
    std::vector<std::int16_t> part(n);
    std::vector<long> syllabe(n);  // in the stretch
    long voyelles = 0;
    for (long i = 0; i < n; ++i) {
        if (voyelle(i)) {
            part[i] = partNoyau;
            syllabe[i] = voyelles++;
            continue;
        }
        long suivante = i + 1;
        while (suivante <= finMot[i] && !voyelle(suivante)) ++suivante;
        bool avantVoyelle = false;
        for (long k = debutMot[i]; k < i && !avantVoyelle; ++k) avantVoyelle = voyelle(k);
        bool attaque;
        if (suivante > finMot[i]) attaque = !avantVoyelle;
        else if (!avantVoyelle || suivante == i + 1) attaque = true;
        else if (suivante == i + 2) attaque = obstruante(g[i].classe) && liquideOuGlissante(g[i + 1].classe);
        else attaque = false;
        part[i] = attaque ? partAttaque : partCoda;
        syllabe[i] = attaque ? voyelles : std::max(0L, voyelles - 1);
    }
    const long syllabes = std::max(1L, voyelles);
    const auto nomA = [&](long i) { return i < 0 || i >= n ? pause : g[i].nom; };
    const auto classeA = [&](long i) {
        return static_cast<std::int16_t>(i < 0 || i >= n ? classePause : g[i].classe);
    };
    for (long i = 0; i < n; ++i) {
        Contexte c;
        c[traitPhoneme] = static_cast<std::int16_t>(g[i].nom);
        c[traitClasse] = static_cast<std::int16_t>(g[i].classe);
        c[traitAvant] = static_cast<std::int16_t>(nomA(i - 1));
        c[traitApres] = static_cast<std::int16_t>(nomA(i + 1));
        c[traitAvant2] = static_cast<std::int16_t>(i - 1 < 0 ? pause : nomA(i - 2));
        c[traitApres2] = static_cast<std::int16_t>(i + 1 >= n ? pause : nomA(i + 2));
        c[traitClasseAvant] = classeA(i - 1);
        c[traitClasseApres] = classeA(i + 1);
        c[traitClasseAvant2] = i - 1 < 0 ? classePause : classeA(i - 2);
        c[traitClasseApres2] = i + 1 >= n ? classePause : classeA(i + 2);
        c[traitAccent] = g[i].accent ? 1 : 0;
        c[traitPartSyllabe] = part[i];
        c[traitPhoneMotDebut] = borne(i - debutMot[i]);
        c[traitPhoneMotFin] = borne(finMot[i] - i);
        // The word's syllables: those of its vowels.
        long premiere = -1, derniere = -1;
        for (long k = debutMot[i]; k <= finMot[i]; ++k)
            if (voyelle(k)) {
                if (premiere < 0) premiere = syllabe[k];
                derniere = syllabe[k];
            }
        if (premiere < 0) premiere = derniere = syllabe[i];
        c[traitSyllabeMotDebut] = borne(syllabe[i] - premiere);
        c[traitSyllabeMotFin] = borne(derniere - syllabe[i]);
        c[traitMotGroupeDebut] = borne(mot[i]);
        c[traitMotGroupeFin] = borne(mots - 1 - mot[i]);
        c[traitSyllabeGroupeDebut] = borne(syllabe[i]);
        c[traitSyllabeGroupeFin] = borne(syllabes - 1 - syllabe[i]);
        c[traitPhoneGroupeDebut] = borne(i);
        c[traitPhoneGroupeFin] = borne(n - 1 - i);
        c[traitGroupeDebut] = borne(place.rang);
        c[traitGroupeFin] = borne(place.restants);
        c[traitFinGroupe] = place.fin;
        c[traitQuestion] = place.question ? 1 : 0;
        sortie.push_back(c);
    }
}

std::vector<Contexte> contextesBase(const BaseVoix& base, const std::vector<bool>* questions) {
    std::vector<Contexte> sortie(base.phones.size());
    const int pause = base.numero(nomPause);
    const auto estPause = [&](std::uint32_t i) { return static_cast<int>(base.phones[i].nom) == pause; };
    const double pauseMin = pauseCourteBase * base.frequence;
    std::vector<Contexte> faits;
    for (std::size_t r = 0; r < base.enregistrements.size(); ++r) {
        const EnregistrementBase& e = base.enregistrements[r];
        const std::uint32_t fin = e.premierPhone + e.phones;
        // The stretches: runs of phones that no pause the speaker makes parts.
        std::vector<std::vector<std::uint32_t>> groupes(1);
        for (std::uint32_t i = e.premierPhone; i < fin;) {
            if (!estPause(i)) {
                groupes.back().push_back(i++);
                continue;
            }
            std::uint32_t j = i;
            while (j < fin && estPause(j)) ++j;
            const bool breve = i > e.premierPhone && j < fin && base.phones[j - 1].fin - base.phones[i].debut < pauseMin;
            if (!breve && !groupes.back().empty()) groupes.emplace_back();
            i = j;
        }
        if (groupes.back().empty()) groupes.pop_back();
        for (std::size_t k = 0; k < groupes.size(); ++k) {
            std::vector<PhoneDuGroupe> g;
            for (std::uint32_t i : groupes[k]) {
                const PhoneBase& p = base.phones[i];
                g.push_back({p.nom, classePhoneme(base.noms[p.nom]), (p.drapeaux & PhoneBase::debutMot) != 0,
                             (p.drapeaux & PhoneBase::accent) != 0});
            }
            PlaceGroupe place;
            place.rang = static_cast<int>(k);
            place.restants = static_cast<int>(groupes.size() - 1 - k);
            place.fin = k + 1 == groupes.size() ? finPhrase : finInterieure;
            place.question = questions && r < questions->size() && (*questions)[r];
            faits.clear();
            contextesGroupe(g, place, pause, faits);
            for (std::size_t m = 0; m < faits.size(); ++m) sortie[groupes[k][m]] = faits[m];
        }
    }
    for (std::size_t i = 0; i < base.phones.size(); ++i)
        if (static_cast<int>(base.phones[i].nom) == pause) {
            sortie[i] = Contexte{};
            sortie[i][traitPhoneme] = static_cast<std::int16_t>(pause);
            sortie[i][traitClasse] = classePause;
        }
    return sortie;
}

std::vector<Contexte> contextesVoulus(const BaseVoix& base, const std::vector<PhonemeLu>& suite,
                                      const PlaceGroupe& place) {
    std::vector<PhoneDuGroupe> g;
    g.reserve(suite.size());
    for (const PhonemeLu& p : suite) g.push_back({base.numero(p.nom), classePhoneme(p.nom), p.debutMot, p.accent});
    std::vector<Contexte> sortie;
    contextesGroupe(g, place, base.numero(nomPause), sortie);
    return sortie;
}

}  // namespace voxcat
