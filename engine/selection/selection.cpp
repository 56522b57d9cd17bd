// SPDX-License-Identifier: GPL-3.0-or-later
// Unit selection: pruned Viterbi over every occurrence of each phoneme, then pitch-synchronous joins.
#include "selection.h"

#include <FLAC/stream_decoder.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

namespace voxcat {

namespace {

constexpr double infini = std::numeric_limits<double>::infinity();
constexpr double fonduBords = 0.002;    // s at a stretch's two ends
constexpr double fonduSonore = 0.05;    // s at an end its recording cuts while it still sounds
constexpr double extinction = 60;       // dB that end falls by over those
constexpr double fonduEntree = 0.02;    // s at a start taken from inside speech
constexpr double fonduSourd = 0.003;    // s of overlap at a join where one side is unvoiced
constexpr double rampeNiveau = 0.08;    // s over which a level brought to its neighbour's comes back
constexpr double sautNiveau = 3;        // dB a join may step before the level is matched
constexpr double correctionNiveau = 8;  // dB at most
constexpr double pauseCourte = 0.08;    // s: a pause of the recordings shorter than this is no pause
constexpr double gardePause = 0.015;    // s of such a pause kept on each side of it
// The floor of the pauses: the steadiest of the longest pauses of the recordings, at their typical level.
constexpr std::size_t pausesFond = 24;   // the longest looked at
constexpr double bordFond = 0.04;        // s left out at each end of a pause: the decay before, the breath after
constexpr double trameFond = 0.02;       // s per level compared
constexpr double longueurFond = 0.4;     // s kept at most
constexpr double recouvrementFond = 0.02;  // s where the floor, looped, overlaps itself
constexpr double fonduFond = 0.005;      // s at a pause's ends
// A stretch that meets a pause runs on into its recording's own pause while
// the sound lasts: the aligner gives a phrase's last decay (and a first
// sound's onset) to the pause, and cutting there clipped words still loud.
constexpr double trameEnergie = 0.005;  // s per level measured
constexpr double suiteMax = 0.25;       // s at most after the last phone
constexpr double avantMax = 0.1;        // s at most before the first
constexpr double sousCrete = 45;        // dB under the phone's loudest frame: the sound is over
constexpr double remontee = 6;          // dB over the quietest frame since the phone: another sound
constexpr double calmeFin = 0.010;      // s of quiet that end a sound
constexpr double eteint = 40;           // dB under the phone's loudest frame: a sound that rises again after it had died

double mediane(std::vector<float> v) {
    if (v.empty()) return 0;
    const std::size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(m), v.end());
    return v[m];
}

// Four sums in float, which the compiler lays in one vector: the search's innermost loop.
double distance(const float* a, const float* b) {
    static_assert(dimensionCepstre % 4 == 0);
    float s[4] = {0, 0, 0, 0};
    for (int k = 0; k < dimensionCepstre; k += 4)
        for (int j = 0; j < 4; ++j) s[j] += (a[k + j] - b[k + j]) * (a[k + j] - b[k + j]);
    return std::sqrt(static_cast<double>((s[0] + s[1]) + (s[2] + s[3])));
}

double decibels(const float* x, std::size_t n) {
    double e = 0;
    for (std::size_t k = 0; k < n; ++k) e += static_cast<double>(x[k]) * x[k];
    return 10 * std::log10(e / static_cast<double>(std::max<std::size_t>(n, 1)) + 1e-12);
}

// Where the stretch's first phone (avant) or last phone may start or end: on
// into the pause its recording has there, frame by frame, while the level
// stays within sousCrete of the phone's loudest frame. borne is moved; a phone its recording does not pause
// beside keeps its aligned edge. sonore: the edge still sounds there (its
// recording goes on into another phone, or stops before the sound dies).
bool prolonger(const Selecteur& s, const std::vector<std::int32_t>& choix, std::size_t position, bool avant,
               long& borne, bool& sonore, Enregistrements& enregistrements, std::string& erreur) {
    sonore = true;
    const BaseVoix& base = s.base();
    const auto phone = static_cast<std::uint32_t>(choix[position]);
    const PhoneBase& p = base.phones[phone];
    const std::uint32_t r = s.enregistrement(phone);
    const EnregistrementBase& e = base.enregistrements[r];
    const int pause = base.numero(nomPause);
    const std::int32_t voisin = avant ? s.precedent(phone) : s.suivant(phone);
    if (voisin >= 0 && static_cast<int>(base.phones[voisin].nom) != pause) return true;
    const long n = e.echantillons;
    const long trame = std::max(1L, std::lround(trameEnergie * base.frequence));
    // How far the pause reaches: the pause phones beside it (the aligner may cut one in two), or the recording's edge.
    long limite = avant ? 0 : n;
    for (std::int32_t k = voisin; k >= 0 && static_cast<int>(base.phones[k].nom) == pause;
         k = avant ? s.precedent(static_cast<std::uint32_t>(k)) : s.suivant(static_cast<std::uint32_t>(k)))
        limite = avant ? base.phones[k].debut : base.phones[k].fin;
    limite = avant ? std::max(limite, static_cast<long>(p.debut) - std::lround(avantMax * base.frequence))
                   : std::min(limite, static_cast<long>(p.fin) + std::lround(suiteMax * base.frequence));
    const long a = avant ? limite : static_cast<long>(p.debut), b = avant ? static_cast<long>(p.fin) : limite;
    if (b - a < 2 * trame || (avant ? p.debut - limite : limite - static_cast<long>(p.fin)) < trame) return true;
    std::vector<float> x;
    if (!enregistrements.lire(r, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b), x, erreur)) return false;
    const long debutPhone = static_cast<long>(p.debut) - a, finPhone = static_cast<long>(p.fin) - a;
    double crete = -300;
    for (long k = debutPhone; k + trame <= finPhone; k += trame) crete = std::max(crete, decibels(&x[k], trame));
    const double seuil = crete - sousCrete;
    // Frame by frame away from the phone while the sound dies away; a level
    // that rises again is something else (a breath, a click): cut at the
    // quietest frame before it.
    const long pas = avant ? -trame : trame;
    long k = avant ? debutPhone - trame : finPhone, coupe = -1, plusBas = avant ? debutPhone : finPhone;
    double bas = 300;
    long calmes = 0;  // frames in a row under seuil
    const long calme = std::lround(calmeFin * base.frequence);
    sonore = true;  // until it dies away
    for (; k >= 0 && k + trame <= static_cast<long>(x.size()); k += pas) {
        const double d = decibels(&x[k], trame);
        if (d > bas + remontee) {
            // Cut at the quietest frame; still loud there, the speech went on.
            coupe = plusBas;
            sonore = bas > crete - eteint;
            break;
        }
        // A start begins after its first quiet frame. An end is over once
        // 10 ms in a row lie under the threshold, and keeps them: a voice's
        // slow decay, cut at its first quiet 5 ms, still ended 35 dB under
        // the loudest ("Bonne nuit, à demain.").
        calmes = d <= seuil ? calmes + 1 : 0;
        if (calmes > 0 && (avant || calmes * trame >= calme)) {
            sonore = false;
            if (!avant) k += pas;
            break;
        }
        if (d < bas) bas = d, plusBas = avant ? k : k + trame;
    }
    if (calmes > 0) sonore = false;  // quiet, if for less than calmeFin before the pause ended
    if (coupe < 0) coupe = avant ? k + trame : k;  // where the sound ended, or as far as the pause goes
    borne = a + coupe;
    return true;
}

// The model's terms of the target cost: the candidate's length and melody
// against those wanted (a semitone counts up to an octave, a mean over the
// points both voice).
double coutProsodie(const ProsodiePhone& voulue, const ProsodiePhone& phone, const PoidsSelection& poids) {
    double c = 0;
    if (voulue.duree != 0 && phone.duree != 0) c += poids.duree * std::fabs(static_cast<double>(phone.duree - voulue.duree));
    double ecart = 0;
    int points = 0;
    for (int k = 0; k < 3; ++k)
        if ((voulue.voise & phone.voise) >> k & 1)
            ecart += std::min(12.0, static_cast<double>(std::fabs(phone.demiTons[k] - voulue.demiTons[k]))), ++points;
    if (points) c += poids.f0Modele * ecart / points;
    return c;
}

}  // namespace

Selecteur::Selecteur(const BaseVoix& base, const PoidsSelection& poids, const ModeleProsodie* prosodie,
                     const Acoustique* acoustique)
    : base_(base), poids_(poids), prosodie_(prosodie && !prosodie->vide() ? prosodie : nullptr),
      acoustique_(acoustique && !acoustique->vide() && acoustique->rangees.size() == base.phones.size() ? acoustique
                                                                                                         : nullptr) {
    const std::size_t n = base.phones.size();
    pause_ = base.numero(nomPause);
    for (std::size_t k = 0; k < base.noms.size(); ++k) {
        numeros_[base.noms[k]] = static_cast<int>(k);
        classe_.push_back(classePhoneme(base.noms[k]));
    }
    parNom_.resize(base.noms.size());
    precedent_.assign(n, -1);
    suivant_.assign(n, -1);
    enregistrement_.assign(n, 0);
    std::vector<std::vector<float>> durees[2];
    for (auto& d : durees) d.resize(base.noms.size());
    const auto estPause = [&](std::uint32_t i) { return static_cast<int>(base.phones[i].nom) == pause_; };
    const double pauseMin = pauseCourte * base.frequence;
    for (std::size_t r = 0; r < base.enregistrements.size(); ++r) {
        const EnregistrementBase& e = base.enregistrements[r];
        const std::uint32_t fin = e.premierPhone + e.phones;
        for (std::uint32_t i = e.premierPhone; i < fin; ++i) {
            enregistrement_[i] = static_cast<std::uint32_t>(r);
            if (i > e.premierPhone) precedent_[i] = static_cast<std::int32_t>(i - 1);
            if (i + 1 < fin) suivant_[i] = static_cast<std::int32_t>(i + 1);
        }
        // A pause the speaker did not make (a few ms the aligner gave a
        // break libespeak-ng reads there) joins the speech on both sides: the
        // phones around it are contiguous, neither of them phrase-final.
        for (std::uint32_t i = e.premierPhone + 1; i + 1 < fin; ++i) {
            if (!estPause(i) || estPause(i - 1)) continue;
            std::uint32_t j = i;
            while (j + 1 < fin && estPause(j)) ++j;
            if (estPause(j) || base.phones[j - 1].fin - base.phones[i].debut >= pauseMin) continue;
            suivant_[i - 1] = static_cast<std::int32_t>(j);
            precedent_[j] = static_cast<std::int32_t>(i - 1);
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const PhoneBase& p = base.phones[i];
        if (static_cast<int>(p.nom) == pause_ || p.fin <= p.debut) continue;
        parNom_[p.nom].push_back(i);
        if (prosodie_) continue;  // the model's lengths stand for the medians
        const bool finale = suivant_[i] < 0 || static_cast<int>(base.phones[suivant_[i]].nom) == pause_;
        durees[finale][p.nom].push_back(static_cast<float>(p.fin - p.debut) / static_cast<float>(base.frequence));
    }
    // A phone whose louder edge lies far under its phoneme's typical one is
    // the aligner's misplacing (a vowel laid on a pause, a stop with no
    // burst): said, it is a hole in the word. Never a candidate, unless its
    // phoneme has nothing else; it comes only as the next phone of its
    // recording (and a join beside it costs more).
    muet_.assign(n, 0);
    for (auto& phones : parNom_) {
        std::vector<float> bords;
        for (std::uint32_t i : phones) bords.push_back(std::max(base.phones[i].niveau[0], base.phones[i].niveau[1]));
        const double type = mediane(bords);
        std::vector<std::uint32_t> sonores;
        for (std::uint32_t i : phones)
            if (std::max(base.phones[i].niveau[0], base.phones[i].niveau[1]) < type - poids_.muet)
                muet_[i] = 1;
            else
                sonores.push_back(i);
        if (!sonores.empty()) phones.swap(sonores);
    }
    for (std::size_t k = 0; k < parNom_.size(); ++k)
        if (classe_[k] >= 0) {
            auto& v = parClasse_[classe_[k]];
            v.insert(v.end(), parNom_[k].begin(), parNom_[k].end());
        }
    for (int f = 0; f < 2 && !prosodie_; ++f) {
        dureeType_[f].resize(base.noms.size());
        for (std::size_t k = 0; k < base.noms.size(); ++k)
            dureeType_[f][k] = static_cast<float>(mediane(durees[f][k].empty() ? durees[1 - f][k] : durees[f][k]));
    }
    // Everything of a phone the costs read, once.
    nomAvant_.resize(n);
    nomApres_.resize(n);
    traits_.resize(n);
    if (!prosodie_)
        for (auto& c : coutDuree_) c.resize(n);
    for (auto& d : demiTons_) d.resize(n);
    const auto nomDe = [&](std::int32_t phone) { return phone < 0 ? pause_ : static_cast<int>(base.phones[phone].nom); };
    for (std::uint32_t i = 0; i < n; ++i) {
        const PhoneBase& p = base.phones[i];
        nomAvant_[i] = static_cast<std::int16_t>(nomDe(precedent_[i]));
        nomApres_[i] = static_cast<std::int16_t>(nomDe(suivant_[i]));
        std::uint8_t t = 0;
        if (p.drapeaux & PhoneBase::debutMot) t |= traitDebutMot;
        if (p.drapeaux & PhoneBase::accent) t |= traitAccent;
        if (nomAvant_[i] == pause_) t |= traitPauseAvant;
        if (nomApres_[i] == pause_) t |= traitPauseApres;
        traits_[i] = t;
        const double duree = static_cast<double>(p.fin - p.debut) / base.frequence;
        for (int f = 0; f < 2; ++f) {
            if (!prosodie_) {
                const double type = dureeType_[f][p.nom];
                coutDuree_[f][i] = type > 0 && duree > 0 ? poids_.duree * std::fabs(std::log(duree / type)) : 0;
            }
            demiTons_[f][i] = p.f0[f] > 0 ? static_cast<float>(12 * std::log2(static_cast<double>(p.f0[f]))) : 0;
        }
    }
    // The model's measures start from the same semitones at the edges.
    if (prosodie_) mesures_ = prosodieBase(base, demiTons_);
}

std::vector<ProsodiePhone> Selecteur::prosodieVoulue(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place) const {
    std::vector<ProsodiePhone> v;
    if (!prosodie_) return v;
    for (const Contexte& c : contextesVoulus(base_, suite, place)) v.push_back(prosodie_->predire(c));
    return v;
}

std::vector<int> Selecteur::groupesVoulus(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place) const {
    std::vector<int> g(suite.size(), -1);
    if (!acoustique_) return g;
    const std::vector<Contexte> c = contextesVoulus(base_, suite, place);
    for (std::size_t i = 0; i < suite.size(); ++i) g[i] = acoustique_->feuille(c[i][traitPhoneme], c[i]);
    return g;
}

int Selecteur::numero(const std::string& nom) const {
    const auto it = numeros_.find(nom);
    return it == numeros_.end() ? -2 : it->second;
}

// 0 when the neighbour's name (the pause's for the recording's edge) is the
// one wanted, half for another phoneme of its class, 1 for another class.
double Selecteur::voisinageNoms(int nomVoulu, int nom) const {
    if (nom == nomVoulu) return 0;
    if (nom < 0 || nomVoulu < 0) return (nom == pause_) == (nomVoulu == pause_) ? 0.5 : 1;
    return classe_[nom] >= 0 && classe_[nom] == classe_[nomVoulu] ? 0.5 : 1;
}

double Selecteur::coutCible(const std::vector<PhonemeLu>& suite, std::size_t i, std::uint32_t phone,
                            const PlaceGroupe& place) const {
    const int avant = i == 0 ? pause_ : numero(suite[i - 1].nom);
    const int apres = i + 1 >= suite.size() ? pause_ : numero(suite[i + 1].nom);
    double c = poids_.voisin * (voisinageNoms(avant, nomAvant_[phone]) + voisinageNoms(apres, nomApres_[phone]));
    const std::uint8_t t = traits_[phone];
    const bool vouluAvant = i == 0, vouluApres = i + 1 >= suite.size();
    if (((t & traitDebutMot) != 0) != suite[i].debutMot) c += poids_.debutMot;
    if (((t & traitPauseApres) != 0) != vouluApres) c += poids_.finGroupe + (vouluApres ? poids_.finCoupee : 0);
    if (((t & traitPauseAvant) != 0) != vouluAvant) c += poids_.debutGroupe;
    if (((t & traitAccent) != 0) != suite[i].accent) c += poids_.accent;
    c += coutAcoustique(numero(suite[i].nom), groupesVoulus(suite, place)[i], phone);
    if (prosodie_) return c + coutProsodie(prosodieVoulue(suite, place)[i], mesures_[phone], poids_);
    return c + coutDuree_[vouluApres][phone];
}

double Selecteur::coutJointure(std::uint32_t a, std::uint32_t b) const {
    const std::int32_t apresA = suivant_[a], avantB = precedent_[b];
    if (apresA == static_cast<std::int32_t>(b)) return 0;
    // A phone laid on silence is said only inside its own recording's
    // stretch, where its neighbours hold its sound: a stretch that ends or
    // starts on it leaves a hole.
    const double muette = (muet_[a] || muet_[b]) ? poids_.jointureMuette : 0;
    const PhoneBase& pa = base_.phones[a];
    const PhoneBase& pb = base_.phones[b];
    // Each side against the other's own continuation: a's last frame against
    // the one before b in b's recording, and the one after a against b's first.
    double d;
    if (apresA >= 0 && avantB >= 0)
        d = 0.5 * (distance(pa.cepstre[1], base_.phones[avantB].cepstre[1]) +
                   distance(base_.phones[apresA].cepstre[0], pb.cepstre[0]));
    else
        d = distance(pa.cepstre[1], pb.cepstre[0]);
    double c = poids_.jointure + muette + poids_.cepstre * d;
    const float fa = demiTons_[1][a], fb = demiTons_[0][b];
    if (fa > 0 && fb > 0) c += poids_.f0 * std::min(12.0, static_cast<double>(std::fabs(fa - fb)));
    const double attendu = apresA >= 0 ? base_.phones[apresA].niveau[0] : pa.niveau[1];
    c += poids_.niveau * std::fabs(attendu - pb.niveau[0]);
    return c;
}

const std::vector<std::uint32_t>& Selecteur::candidats(int nom, const std::string& nomLu) const {
    static const std::vector<std::uint32_t> aucun;
    if (nom >= 0 && !parNom_[nom].empty()) return parNom_[nom];
    // A phoneme the speaker never said: the phones of its class.
    const auto it = parClasse_.find(classePhoneme(nomLu));
    return it == parClasse_.end() ? aucun : it->second;
}

std::vector<std::int32_t> Selecteur::choisir(const std::vector<PhonemeLu>& suite, const std::atomic<bool>* arret) const {
    return choisir(suite, PlaceGroupe{}, arret);
}

std::vector<std::int32_t> Selecteur::choisir(const std::vector<PhonemeLu>& suite, const PlaceGroupe& place,
                                             const std::atomic<bool>* arret) const {
    const std::size_t n = suite.size();
    const std::vector<ProsodiePhone> voulue = prosodieVoulue(suite, place);
    const std::vector<int> groupes = groupesVoulus(suite, place);
    struct Noeud {
        std::uint32_t phone;
        double total;
        int precedent;  // in the previous position's list
    };
    std::vector<int> noms(n);
    for (std::size_t i = 0; i < n; ++i) noms[i] = numero(suite[i].nom);
    std::vector<std::vector<Noeud>> treillis(n);
    std::vector<std::int32_t> choix(n, -1);
    std::vector<std::pair<double, std::uint32_t>> tous;
    std::vector<int> meilleurs;
    std::vector<std::pair<std::uint32_t, int>> parPhone;  // the previous position's phones, sorted
    std::vector<double> ligneAvant(base_.noms.size() + 1), ligneApres(base_.noms.size() + 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (arret && arret->load(std::memory_order_relaxed)) return {};
        const int avantVoulu = i == 0 ? pause_ : noms[i - 1];
        const int apresVoulu = i + 1 < n ? noms[i + 1] : pause_;
        for (std::size_t k = 0; k < ligneAvant.size(); ++k) {
            ligneAvant[k] = voisinageNoms(avantVoulu, static_cast<int>(k) - 1);
            ligneApres[k] = voisinageNoms(apresVoulu, static_cast<int>(k) - 1);
        }
        const bool vouluAvant = i == 0, vouluApres = i + 1 >= n;
        const std::vector<double>& duree = coutDuree_[vouluApres];
        // The traits a phone must have to cost nothing beyond its neighbours and duration.
        const std::uint8_t voulus = static_cast<std::uint8_t>((suite[i].debutMot ? traitDebutMot : 0) |
                                                              (suite[i].accent ? traitAccent : 0) |
                                                              (vouluAvant ? traitPauseAvant : 0) |
                                                              (vouluApres ? traitPauseApres : 0));
        const auto cible = [&](std::uint32_t p) {
            double c = poids_.voisin * (ligneAvant[nomAvant_[p] + 1] + ligneApres[nomApres_[p] + 1]);
            const std::uint8_t ecarts = traits_[p] ^ voulus;
            if (ecarts & traitDebutMot) c += poids_.debutMot;
            if (ecarts & traitPauseApres) c += poids_.finGroupe + (vouluApres ? poids_.finCoupee : 0);
            if (ecarts & traitPauseAvant) c += poids_.debutGroupe;
            if (ecarts & traitAccent) c += poids_.accent;
            c += coutAcoustique(noms[i], groupes[i], p);
            return c + (prosodie_ ? coutProsodie(voulue[i], mesures_[p], poids_) : duree[p]);
        };
        tous.clear();
        for (std::uint32_t p : candidats(noms[i], suite[i].nom)) tous.emplace_back(cible(p), p);
        const std::size_t garde = std::min(tous.size(), static_cast<std::size_t>(poids_.candidats));
        if (garde < tous.size()) std::nth_element(tous.begin(), tous.begin() + static_cast<long>(garde), tous.end());
        tous.resize(garde);
        // The successors of the previous phone's candidates, whatever their
        // target cost: they make the long contiguous stretches findable.
        if (i > 0)
            for (const Noeud& a : treillis[i - 1]) {
                const std::int32_t s = suivant_[a.phone];
                if (s >= 0 && nomApres_[a.phone] == noms[i])  // s named from the table, not its record
                    tous.emplace_back(cible(static_cast<std::uint32_t>(s)), static_cast<std::uint32_t>(s));
            }
        std::sort(tous.begin(), tous.end());
        tous.erase(std::unique(tous.begin(), tous.end()), tous.end());
        if (tous.empty()) {
            // Nothing can say this phoneme: the search starts again after it.
            continue;
        }
        // The best paths so far, tried before each candidate.
        const std::vector<Noeud>* avant = i > 0 && !treillis[i - 1].empty() ? &treillis[i - 1] : nullptr;
        meilleurs.clear();
        parPhone.clear();
        if (avant) {
            for (int k = 0; k < static_cast<int>(avant->size()); ++k) {
                meilleurs.push_back(k);
                parPhone.emplace_back((*avant)[k].phone, k);
            }
            std::sort(parPhone.begin(), parPhone.end());
            const std::size_t b = std::min(meilleurs.size(), static_cast<std::size_t>(poids_.predecesseurs));
            std::partial_sort(meilleurs.begin(), meilleurs.begin() + static_cast<long>(b), meilleurs.end(),
                              [&](int x, int y) { return (*avant)[x].total < (*avant)[y].total; });
            meilleurs.resize(b);
        }
        treillis[i].reserve(tous.size());
        for (const auto& candidat : tous) {
            // Named copies: a lambda may not capture structured bindings before C++20.
            const double c = candidat.first;
            const auto p = candidat.second;
            Noeud x{p, c, -1};
            if (avant) {
                x.total = infini;
                // Its own predecessor, which costs no join, is tried last as
                // before; its total, known first, bounds the others.
                int contigu = -1;
                double parContigu = infini;
                if (precedent_[p] >= 0) {
                    const auto q = static_cast<std::uint32_t>(precedent_[p]);
                    const auto it = std::lower_bound(parPhone.begin(), parPhone.end(), std::make_pair(q, -1));
                    if (it != parPhone.end() && it->first == q) contigu = it->second, parContigu = (*avant)[contigu].total + 0.0 + c;
                }
                for (int k : meilleurs) {
                    // Any other join costs at least jointure, and the paths
                    // come by increasing totals: once that much cannot beat
                    // the best so far, or the contiguous path, no later one can.
                    const double plancher = (*avant)[k].total + poids_.jointure + c;
                    if (plancher >= x.total || plancher > parContigu) break;
                    const double t = (*avant)[k].total + coutJointure((*avant)[k].phone, p) + c;
                    if (t < x.total) x.total = t, x.precedent = k;
                }
                if (parContigu < x.total) x.total = parContigu, x.precedent = contigu;
            }
            treillis[i].push_back(x);
        }
    }
    // Back from the best end of each run of positions that could be said.
    for (std::size_t fin = n; fin > 0;) {
        const std::size_t i = fin - 1;
        if (treillis[i].empty()) {
            fin = i;
            continue;
        }
        int k = 0;
        for (int j = 1; j < static_cast<int>(treillis[i].size()); ++j)
            if (treillis[i][j].total < treillis[i][k].total) k = j;
        std::size_t pos = i;
        for (;;) {
            choix[pos] = static_cast<std::int32_t>(treillis[pos][k].phone);
            k = treillis[pos][k].precedent;
            if (k < 0 || pos == 0) break;
            --pos;
        }
        fin = pos;
    }
    return choix;
}

namespace {

// A FLAC frame header at p (n bytes left): its sync code, its fields as the
// format lays them, and its CRC-8 (polynomial x^8 + x^2 + x + 1). numero: the
// frame number it carries (fixed block size).
bool enTeteDeTrame(const unsigned char* p, std::size_t n, std::uint64_t& numero) {
    if (n < 6 || p[0] != 0xFF || p[1] != 0xF8) return false;
    const int taille = p[2] >> 4, frequence = p[2] & 0xF;
    if (taille == 0 || frequence == 0xF || (p[3] >> 4) > 10 || ((p[3] >> 1) & 7) == 3 || ((p[3] >> 1) & 7) == 7 ||
        (p[3] & 1))
        return false;
    std::size_t k = 4;
    // The frame number, coded as UTF-8 codes a character (up to 36 bits).
    int suite = 0;
    if (p[k] < 0x80) numero = p[k];
    else if ((p[k] & 0xE0) == 0xC0) numero = p[k] & 0x1F, suite = 1;
    else if ((p[k] & 0xF0) == 0xE0) numero = p[k] & 0x0F, suite = 2;
    else if ((p[k] & 0xF8) == 0xF0) numero = p[k] & 0x07, suite = 3;
    else if ((p[k] & 0xFC) == 0xF8) numero = p[k] & 0x03, suite = 4;
    else if ((p[k] & 0xFE) == 0xFC) numero = p[k] & 0x01, suite = 5;
    else return false;
    ++k;
    for (int j = 0; j < suite; ++j, ++k) {
        if (k >= n || (p[k] & 0xC0) != 0x80) return false;
        numero = numero << 6 | (p[k] & 0x3F);
    }
    k += taille == 6 ? 1 : taille == 7 ? 2 : 0;
    k += frequence == 12 ? 1 : frequence >= 13 ? 2 : 0;
    if (k >= n) return false;
    unsigned crc = 0;
    for (std::size_t j = 0; j < k; ++j) {
        crc ^= p[j];
        for (int b = 0; b < 8; ++b) crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
    }
    return crc == p[k];
}

// Frames of one recording given to libFLAC after its stream's header, as
// it asks for them, read from base.sons in place; their samples written
// straight into the block's, as coded.
struct LectureFlac {
    int fd;
    std::uint64_t octet;          // the recording's stream in base.sons
    std::uint32_t entete;         // bytes of its header
    std::uint32_t debut, fin;     // the frames read, bytes into the stream
    int frequence;
    std::int16_t* sortie;
    std::size_t place;            // samples sortie holds
    std::uint64_t lus = 0;        // bytes given so far, header then frames
    std::size_t ecrits = 0;
    bool bon = true;
};

FLAC__StreamDecoderReadStatus lireFlac(const FLAC__StreamDecoder*, FLAC__byte octets[], std::size_t* n, void* v) {
    LectureFlac& l = *static_cast<LectureFlac*>(v);
    const std::uint64_t total = l.entete + static_cast<std::uint64_t>(l.fin - l.debut);
    if (l.lus >= total) {
        *n = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    // The header, then the frames: never both in one read.
    const bool entete = l.lus < l.entete;
    const std::uint64_t reste = entete ? l.entete - l.lus : total - l.lus;
    const std::uint64_t depuis = entete ? l.lus : l.debut + (l.lus - l.entete);
    const ssize_t k = ::pread(l.fd, octets, static_cast<std::size_t>(std::min<std::uint64_t>(*n, reste)),
                              static_cast<off_t>(l.octet + depuis));
    if (k <= 0) {
        *n = 0;
        l.bon = false;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *n = static_cast<std::size_t>(k);
    l.lus += static_cast<std::uint64_t>(k);
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus ecrireFlac(const FLAC__StreamDecoder*, const FLAC__Frame* trame,
                                          const FLAC__int32* const canaux[], void* v) {
    LectureFlac& l = *static_cast<LectureFlac*>(v);
    const FLAC__FrameHeader& h = trame->header;
    if (h.channels != 1 || h.bits_per_sample != 16 || static_cast<int>(h.sample_rate) != l.frequence ||
        h.blocksize > l.place - l.ecrits) {
        l.bon = false;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    const FLAC__int32* const c = canaux[0];
    std::int16_t* const s = l.sortie + l.ecrits;
    for (unsigned k = 0; k < h.blocksize; ++k) s[k] = static_cast<std::int16_t>(c[k]);
    l.ecrits += h.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A frame that does not decode (lost sync, a bad header or CRC) makes the whole stretch wrong.
void fauteFlac(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* v) {
    static_cast<LectureFlac*>(v)->bon = false;
}

}  // namespace

Enregistrements::~Enregistrements() {
    if (fd_ >= 0) ::close(fd_);
}

bool Enregistrements::decoderBlocs(std::size_t i, std::uint32_t premier, std::uint32_t jusqua,
                                   std::vector<std::int16_t>& x) {
    const EnregistrementBase& e = base_.enregistrements[i];
    if (trames_.empty()) trames_.resize(base_.enregistrements.size());
    if (fd_ < 0) {
        fd_ = ::open((base_.dossier + "/" + fichierSons).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) ::close(fd_), fd_ = -2;
        if (fd_ < 0) fd_ = -2;  // not tried again: the seeking reader names the fault
    }
    if (fd_ < 0) return false;
    const auto lireOctets = [&](std::uint32_t depuis, std::uint32_t n, std::string& o) {
        o.resize(n);
        return ::pread(fd_, o.data(), n, static_cast<off_t>(e.octet + depuis)) == static_cast<ssize_t>(n);
    };
    std::vector<std::uint32_t>& t = trames_[i];
    const std::uint32_t blocs = (e.echantillons + echantillonsBloc - 1) / echantillonsBloc;
    if (t.empty()) {
        std::string o;
        t.push_back(0);
        if (!lireOctets(0, e.octets, o)) return false;
        // The frames in order, each header checked and numbered as expected.
        const auto* p = reinterpret_cast<const unsigned char*>(o.data());
        std::vector<std::uint32_t> debuts;
        for (std::size_t k = 4; k + 1 < o.size() && debuts.size() < blocs; ++k) {
            const void* ff = std::memchr(p + k, 0xFF, o.size() - k);
            if (!ff) break;
            k = static_cast<std::size_t>(static_cast<const unsigned char*>(ff) - p);
            std::uint64_t numero;
            if (enTeteDeTrame(p + k, o.size() - k, numero) && numero == debuts.size()) {
                debuts.push_back(static_cast<std::uint32_t>(k));
                k += 8;  // the least a frame holds after its sync code
            }
        }
        if (debuts.size() != blocs) return false;
        t.assign(1, debuts[0]);
        t.insert(t.end(), debuts.begin(), debuts.end());
    }
    if (t.size() != blocs + 1) return false;
    // The stream's header, then the frames wanted.
    const std::uint32_t n = std::min(e.echantillons, jusqua * echantillonsBloc) - premier * echantillonsBloc;
    x.resize(n);
    LectureFlac l{fd_, e.octet, t[0], t[1 + premier], jusqua < blocs ? t[1 + jusqua] : e.octets, base_.frequence,
                  x.data(), n};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    bool bon = d && FLAC__stream_decoder_init_stream(d, lireFlac, nullptr, nullptr, nullptr, nullptr, ecrireFlac, nullptr,
                                                     fauteFlac, &l) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    bon = bon && FLAC__stream_decoder_process_until_end_of_stream(d) && l.bon && l.ecrits == n;
    if (d) {
        FLAC__stream_decoder_finish(d);
        FLAC__stream_decoder_delete(d);
    }
    return bon;
}

bool Enregistrements::lire(std::size_t i, std::uint32_t debut, std::uint32_t fin, std::vector<float>& son,
                           std::string& erreur) {
    son.clear();
    if (i >= base_.enregistrements.size() || debut > fin || fin > base_.enregistrements[i].echantillons) {
        std::vector<std::int16_t> rien;
        return lireExtrait(base_, i, debut, fin, rien, erreur);  // its error, naming the file
    }
    if (debut == fin) return true;
    const std::uint32_t n = base_.enregistrements[i].echantillons;
    std::lock_guard<std::mutex> garde(verrou_);
    son.reserve(fin - debut);
    const std::uint32_t dernier = (fin - 1) / echantillonsBloc;
    for (std::uint32_t b = debut / echantillonsBloc; b <= dernier; ++b) {
        const Cle cle = static_cast<Cle>(i) << 32 | b;
        auto it = blocs_.find(cle);
        if (it == blocs_.end()) {
            // This block and those after it that are missing too, in one decoding.
            std::uint32_t jusqua = b + 1;
            while (jusqua <= dernier && !blocs_.count(static_cast<Cle>(i) << 32 | jusqua)) ++jusqua;
            std::vector<std::int16_t> x;
            const std::uint32_t a = b * echantillonsBloc;
            if (!decoderBlocs(i, b, jusqua, x) &&
                !lireExtrait(base_, i, a, std::min(n, jusqua * echantillonsBloc), x, erreur))
                return false;
            for (std::uint32_t k = b; k < jusqua; ++k) {
                const auto depuis = x.begin() + static_cast<long>((k - b) * echantillonsBloc);
                const auto jusque = x.begin() + static_cast<long>(std::min<std::size_t>(x.size(), (k - b + 1) * echantillonsBloc));
                const Cle c = static_cast<Cle>(i) << 32 | k;
                recents_.push_front(c);
                Bloc& bloc = blocs_[c];
                bloc.son.assign(depuis, jusque);
                bloc.rang = recents_.begin();
                octets_ += bloc.son.size() * sizeof(std::int16_t);
            }
            it = blocs_.find(cle);
        } else {
            recents_.splice(recents_.begin(), recents_, it->second.rang);
        }
        const std::vector<std::int16_t>& x = it->second.son;
        const std::uint32_t a = b * echantillonsBloc;
        const std::uint32_t premier = std::max(debut, a) - a;
        const std::uint32_t dernierPlus1 = std::min<std::uint32_t>(fin - a, static_cast<std::uint32_t>(x.size()));
        const std::size_t deja = son.size();
        son.resize(deja + (dernierPlus1 > premier ? dernierPlus1 - premier : 0));
        for (std::uint32_t k = premier; k < dernierPlus1; ++k) son[deja + k - premier] = base_.amplitude(x[k]);
    }
    // The least recently used go, once this stretch is out of them.
    while (octets_ > octetsMax_ && !recents_.empty()) {
        auto it = blocs_.find(recents_.back());
        octets_ -= it->second.son.size() * sizeof(std::int16_t);
        blocs_.erase(it);
        recents_.pop_back();
    }
    return true;
}

std::size_t Enregistrements::octets() const {
    std::lock_guard<std::mutex> garde(verrou_);
    return octets_;
}

bool joindre(const Selecteur& s, const std::vector<std::int32_t>& choix, Enregistrements& enregistrements,
             ParoleChoisie& parole, std::string& erreur) {
    const BaseVoix& base = s.base();
    const double taux = base.frequence;
    // The stretches: runs of phones contiguous in one recording.
    struct Morceau {
        std::size_t premier, dernier;  // positions in choix
        std::uint32_t enregistrement;
        long debut, fin;               // samples of the recording copied
        long fondu = 0;                // samples overlapped with the next stretch
        double gain = 0;               // dB at its start, back to 0 over rampeNiveau
    };
    std::vector<Morceau> morceaux;
    for (std::size_t i = 0; i < choix.size(); ++i) {
        if (choix[i] < 0) continue;
        const auto p = static_cast<std::uint32_t>(choix[i]);
        if (!morceaux.empty() && choix[morceaux.back().dernier] >= 0 &&
            s.suivant(static_cast<std::uint32_t>(choix[morceaux.back().dernier])) == static_cast<std::int32_t>(p) &&
            morceaux.back().dernier + 1 == i) {
            const std::uint32_t avant = static_cast<std::uint32_t>(choix[i - 1]);
            const long a = base.phones[avant].fin, b = base.phones[p].debut, garde = std::lround(gardePause * taux);
            if (p == avant + 1 || b - a <= 2 * garde) {
                morceaux.back().dernier = i;
                morceaux.back().fin = base.phones[p].fin;
                continue;
            }
            // Over a short pause of the speaker's the phrase goes on: its
            // quiet, beside a phone's own closure or decay, would be a hole
            // in it. A little of it is kept on each side.
            morceaux.back().fin = a + garde;
            morceaux.push_back({i, i, s.enregistrement(p), b - garde, base.phones[p].fin});
            continue;
        }
        morceaux.push_back({i, i, s.enregistrement(p), base.phones[p].debut, base.phones[p].fin});
    }
    // Each end of the stretch of speech, where its recording pauses there, on to where the sound ends.
    bool sonoreAvant = false, sonoreApres = false;
    if (!morceaux.empty()) {
        if (!prolonger(s, choix, morceaux.front().premier, true, morceaux.front().debut, sonoreAvant, enregistrements, erreur) ||
            !prolonger(s, choix, morceaux.back().dernier, false, morceaux.back().fin, sonoreApres, enregistrements, erreur))
            return false;
    }
    // The mark of a recording nearest a sample, within a period's reach; -1 for none.
    const auto marqueProche = [&](std::uint32_t r, long x, long portee) -> long {
        const EnregistrementBase& e = base.enregistrements[r];
        const auto debut = base.marques.begin() + e.premiereMarque, fin = debut + e.marques;
        auto it = std::lower_bound(debut, fin, static_cast<std::uint32_t>(std::max(0L, x)));
        long meilleure = -1;
        for (auto k : {it, it == debut ? it : it - 1})
            if (k != fin && std::labs(static_cast<long>(*k) - x) <= portee &&
                (meilleure < 0 || std::labs(static_cast<long>(*k) - x) < std::labs(meilleure - x)))
                meilleure = static_cast<long>(*k);
        return meilleure;
    };
    for (std::size_t j = 0; j + 1 < morceaux.size(); ++j) {
        Morceau& a = morceaux[j];
        Morceau& b = morceaux[j + 1];
        const PhoneBase& pa = base.phones[choix[a.dernier]];
        const PhoneBase& pb = base.phones[choix[b.premier]];
        long fondu = std::lround(fonduSourd * taux);
        if (pa.f0[1] > 0 && pb.f0[0] > 0) {
            const long periode = std::lround(taux / pb.f0[0]);
            const long ma = marqueProche(a.enregistrement, a.fin, periode), mb = marqueProche(b.enregistrement, b.debut, periode);
            if (ma >= 0 && mb >= 0) {
                a.fin = ma;
                b.debut = mb;
                fondu = periode;
            }
        }
        a.fondu = fondu;
        const std::int32_t apres = s.suivant(static_cast<std::uint32_t>(choix[a.dernier]));
        const double attendu = apres >= 0 ? base.phones[apres].niveau[0] : pa.niveau[1];
        const double saut = attendu - pb.niveau[0];
        if (std::fabs(saut) > sautNiveau) b.gain = std::clamp(saut, -correctionNiveau, correctionNiveau);
    }
    const long rampe = std::lround(rampeNiveau * taux);
    const long bords = std::lround(fonduBords * taux), coupes = std::lround(fonduSonore * taux),
               entrees = std::lround(fonduEntree * taux);
    const std::size_t depart = parole.son.size();
    std::size_t fondus = 0;  // samples of the previous stretch's overlap still to mix in
    std::vector<float> x;
    for (std::size_t j = 0; j < morceaux.size(); ++j) {
        const Morceau& m = morceaux[j];
        const long n = base.enregistrements[m.enregistrement].echantillons;
        const long fin = std::max(m.debut, std::min(m.fin, n));
        // Only what this stretch and its overlap take of its recording.
        if (!enregistrements.lire(m.enregistrement, static_cast<std::uint32_t>(m.debut),
                                  static_cast<std::uint32_t>(std::max(m.debut, std::min(m.fin + m.fondu, n))), x, erreur))
            return false;
        // The level brought back to its own over the ramp: a factor each
        // sample, the ramp being straight in dB.
        double g = std::pow(10.0, m.gain / 20);
        const double pasGain = std::pow(10.0, -m.gain / 20 / static_cast<double>(rampe));
        const auto gain = [&](long k) {
            if (m.gain == 0 || k - m.debut >= rampe) return 1.0;
            const double v = g;
            g *= pasGain;
            return v;
        };
        // This stretch mixed into the end of the previous one's overlap, rising.
        const std::size_t ici = parole.son.size() - fondus;
        // Room for all of it at once; what lies beyond the previous stretch's
        // overlap is added to silence.
        const long jusque = std::max(m.debut, std::min(m.fin + m.fondu, n));
        if (parole.son.size() < ici + static_cast<std::size_t>(jusque - m.debut))
            parole.son.resize(ici + static_cast<std::size_t>(jusque - m.debut), 0.0f);
        for (long k = m.debut; k < jusque; ++k) {
            const std::size_t o = ici + static_cast<std::size_t>(k - m.debut);
            double v = x[k - m.debut] * gain(k);
            const long dansFondu = static_cast<long>(o) - static_cast<long>(ici);
            if (dansFondu < static_cast<long>(fondus))
                v *= 0.5 - 0.5 * std::cos(M_PI * (dansFondu + 0.5) / static_cast<double>(fondus));
            if (k >= fin) {  // the overlap with the next stretch, falling
                const long d = k - fin;
                v *= 0.5 + 0.5 * std::cos(M_PI * (d + 0.5) / static_cast<double>(m.fondu));
            }
            parole.son[o] += static_cast<float>(v);
        }
        if (parole.son.size() < ici + static_cast<std::size_t>(fin - m.debut))
            parole.son.resize(ici + static_cast<std::size_t>(fin - m.debut), 0.0f);
        fondus = parole.son.size() - (ici + static_cast<std::size_t>(fin - m.debut));
        // Its marks and its phones' ends where they now lie.
        const EnregistrementBase& e = base.enregistrements[m.enregistrement];
        for (std::uint32_t k = e.premiereMarque; k < e.premiereMarque + e.marques; ++k) {
            const long mk = base.marques[k];
            if (mk < m.debut || mk >= fin) continue;
            const std::size_t o = ici + static_cast<std::size_t>(mk - m.debut);
            if (parole.marques.empty() || o > parole.marques.back()) parole.marques.push_back(o);
        }
        for (std::size_t i = m.premier; i <= m.dernier; ++i) {
            const long f = std::clamp(static_cast<long>(base.phones[choix[i]].fin), m.debut, fin);
            parole.fins.push_back(ici + static_cast<std::size_t>(f - m.debut));
        }
    }
    // Fades at both ends of the stretch of speech; longer at an end still
    // sounding where its recording stops or starts (a prompt cut short, a
    // phone taken from inside a word), which a short fade would leave as a
    // click.
    const std::size_t longueur = parole.son.size() - depart;
    const auto fondre = [&](bool sonore, bool debut) {
        const long l = sonore ? (debut ? entrees : coupes) : bords;
        const std::size_t f = std::min<std::size_t>(static_cast<std::size_t>(l), longueur / 2);
        for (std::size_t k = 0; k < f; ++k) {
            auto g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / f));
            // A sound cut while it lasts dies away as a voice does, by so
            // many dB a ms, rather than on a curve still loud at its end.
            if (sonore && !debut) g = static_cast<float>(std::pow(10.0, -extinction * (1 - (k + 0.5) / f) / 20));
            parole.son[debut ? depart + k : parole.son.size() - 1 - k] *= g;
        }
        // Its last samples still go to nothing.
        if (sonore && !debut)
            for (std::size_t k = 0; k < std::min<std::size_t>(static_cast<std::size_t>(bords), f); ++k)
                parole.son[parole.son.size() - 1 - k] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / bords));
    };
    fondre(sonoreAvant, true);
    fondre(sonoreApres, false);
    return true;
}

bool choisirFond(const Selecteur& s, Enregistrements& enregistrements, EmplacementFond& ou, std::string& erreur) {
    ou = EmplacementFond{};
    const BaseVoix& base = s.base();
    const int pause = base.numero(nomPause);
    const long bord = std::lround(bordFond * base.frequence), trame = std::lround(trameFond * base.frequence);
    // The longest pauses inside the recordings (one at an edge may hold a breath or the recorder's start).
    std::vector<std::pair<long, std::uint32_t>> pauses;
    for (const EnregistrementBase& e : base.enregistrements)
        for (std::uint32_t i = e.premierPhone + 1; i + 1 < e.premierPhone + e.phones; ++i) {
            const PhoneBase& p = base.phones[i];
            const long n = static_cast<long>(p.fin) - static_cast<long>(p.debut) - 2 * bord;
            if (static_cast<int>(p.nom) == pause && n >= 4 * trame) pauses.emplace_back(-n, i);
        }
    std::sort(pauses.begin(), pauses.end());
    if (pauses.size() > pausesFond) pauses.resize(pausesFond);
    // Each one's level (its median frame) and its loudest frame over that:
    // the floor is the steady one at the median level of them all.
    struct Pause {
        double niveau, saillie;
        std::uint32_t phone, debut, fin;
    };
    std::vector<Pause> mesurees;
    std::vector<float> x;
    for (const auto& c : pauses) {
        const PhoneBase& p = base.phones[c.second];
        const std::uint32_t a = p.debut + static_cast<std::uint32_t>(bord);
        const std::uint32_t b = a + static_cast<std::uint32_t>(std::min(-c.first, std::lround(longueurFond * base.frequence)));
        if (!enregistrements.lire(s.enregistrement(c.second), a, b, x, erreur)) return false;
        std::vector<float> niveaux;
        for (std::size_t k = 0; k + static_cast<std::size_t>(trame) <= x.size(); k += static_cast<std::size_t>(trame))
            niveaux.push_back(static_cast<float>(decibels(&x[k], static_cast<std::size_t>(trame))));
        const double m = mediane(niveaux);
        mesurees.push_back({m, *std::max_element(niveaux.begin(), niveaux.end()) - m, c.second, a, b});
    }
    std::vector<float> niveaux;
    for (const Pause& p : mesurees) niveaux.push_back(static_cast<float>(p.niveau));
    const double typique = mediane(niveaux);
    const Pause* choisie = nullptr;
    for (const Pause& p : mesurees)
        if (!choisie || std::fabs(p.niveau - typique) + p.saillie < std::fabs(choisie->niveau - typique) + choisie->saillie)
            choisie = &p;
    if (choisie) ou = {static_cast<std::uint32_t>(s.enregistrement(choisie->phone)), choisie->debut, choisie->fin};
    return true;
}

bool lireFond(const BaseVoix& base, Enregistrements& enregistrements, const EmplacementFond& ou,
              std::vector<float>& fond, std::string& erreur) {
    fond.clear();
    if (ou.fin == 0) return true;
    if (ou.enregistrement >= base.enregistrements.size() || ou.debut >= ou.fin ||
        ou.fin > base.enregistrements[ou.enregistrement].echantillons ||
        ou.fin - ou.debut > static_cast<std::uint32_t>(base.frequence)) {
        erreur = "le fond de marques.txt n'est pas dans les enregistrements de la base";
        return false;
    }
    return enregistrements.lire(ou.enregistrement, ou.debut, ou.fin, fond, erreur);
}

bool fondDeSalle(const Selecteur& s, Enregistrements& enregistrements, std::vector<float>& fond, std::string& erreur) {
    EmplacementFond ou;
    return choisirFond(s, enregistrements, ou, erreur) && lireFond(s.base(), enregistrements, ou, fond, erreur);
}

void poserFond(const std::vector<float>& fond, int frequence, std::size_t n, std::vector<float>& sortie) {
    const std::size_t depart = sortie.size();
    sortie.resize(depart + n, 0.0f);
    const std::size_t recouvre = static_cast<std::size_t>(std::lround(recouvrementFond * frequence));
    if (fond.size() <= 2 * recouvre || n == 0) return;
    // Each pass over the floor after the first starts overlapped with the previous one's end.
    const std::size_t tour = fond.size() - recouvre;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t t = k / tour, j = k % tour;
        double v = fond[j];
        if (t > 0 && j < recouvre) {
            const double g = (j + 0.5) / recouvre;
            v = v * std::sqrt(g) + fond[tour + j] * std::sqrt(1 - g);
        }
        sortie[depart + k] = static_cast<float>(v);
    }
    const std::size_t f = std::min(n / 2, static_cast<std::size_t>(std::lround(fonduFond * frequence)));
    for (std::size_t k = 0; k < f; ++k) {
        const auto g = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * (k + 0.5) / f));
        sortie[depart + k] *= g;
        sortie[depart + n - 1 - k] *= g;
    }
}

}  // namespace voxcat
