// SPDX-License-Identifier: GPL-3.0-or-later
// Text to buffer file: letters cut into pairs, a unit file appended per pair and per space.
#include "texte.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fichier.h"
#include "paire.h"
#include "rendu.h"

namespace voxcat {

namespace {

const char* const nomTampon = "tampon.dp";
const unsigned char preambule[2] = {0x80, 0x02};  // rest level, two samples

bool estLettre(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "lettre debut est %d\n" for every byte value, formatted once.
struct LignesTrace {
    std::string ligne[256];
    LignesTrace() {
        for (int c = 0; c < 256; ++c) ligne[c] = "lettre debut est " + std::to_string(c) + "\n";
    }
};

// Writes as much as it can; returns how many bytes went out, errno saying why not all.
std::size_t ecrireTout(int fd, const unsigned char* p, std::size_t n) {
    std::size_t fait = 0;
    while (fait < n) {
        const ssize_t k = write(fd, p + fait, n - fait);
        if (k < 0 && errno == EINTR) continue;
        if (k == 0) errno = EIO;
        if (k <= 0) break;
        fait += static_cast<std::size_t>(k);
    }
    return fait;
}

// "tampon.dp" is read back by the renderer: a regular file only, written
// whole beside its name and linked in (SortieFichier).
bool ouvrirTampon(SortieFichier& tampon, Faute& faute) {
    if (tampon.ouvrir(nomTampon, false) && tampon.ecrire(preambule, sizeof preambule)) return true;
    return echouer(faute, Faute::fichier, nomTampon, tampon.raison());
}

// The appending of a whole text's units to "tampon.dp", with the trace lines.
// A text calls for a few hundred distinct units thousands of times: each file
// is read once into a bounded store, and "tampon.dp" stays open, written a
// block at a time. The trace goes out only behind the bytes of the units it
// names, so that a write that fails shows the very trace, bytes and fault of a
// run that wrote each unit the moment it named it.
class Assembleur {
public:
    Assembleur(std::FILE* trace, Faute& faute, Plan* plan)
        : trace_(trace), faute_(faute), plan_(plan), tampon_(new unsigned char[tailleTampon]) {
        lignes_.reserve(tailleTampon);
        compter(preambule, sizeof preambule);
        noterPlan(etapeBrute, sizeof preambule);
    }

    // The samples "tampon.dp" renders to, as the header pass would count them.
    std::uint64_t echantillons() const { return echantillons_; }
    ~Assembleur() = default;
    Assembleur(const Assembleur&) = delete;
    Assembleur& operator=(const Assembleur&) = delete;

    bool tracer(const std::string& ligne) {
        lignes_ += ligne;
        return lignes_.size() < tailleTampon || vider();
    }

    // Appends the unit of a letter pair, or of the space when b is 0.
    bool ajouter(int a, int b) {
        char nom[8];
        const int n = b ? std::snprintf(nom, sizeof nom, "%c%c.dp", a, b) : std::snprintf(nom, sizeof nom, "%c.dp", a);
        lignes_ += "passemoi est ";
        lignes_.append(nom, static_cast<std::size_t>(n));
        lignes_ += '\n';
        Entree& e = entrees_[cle(a, b)];
        if (e.etat == Entree::gardee) return poser(e);
        return lireUnite(nom, e);
    }

    // Everything out, at the end of the text or before a fault is reported.
    bool vider() {
        const std::size_t ecrit = plein_ ? ecrireTout(sortie_.fd(), tampon_.get(), plein_) : 0;
        ecrits_ += ecrit;
        bool ok = true;
        if (ecrit < plein_) {
            sortie_.echec(errno);
            // The first unit not wholly written is where the run stops: its
            // trace line is the last, whether its bytes were all in the buffer
            // or not.
            std::size_t fin = lignes_.size();
            for (const Borne& b : bornes_)
                if (b.finTampon > ecrit) {
                    fin = b.finTrace;
                    break;
                }
            lignes_.resize(fin);
            ok = echouer(faute_, Faute::fichier, nomTampon, sortie_.raison());
        }
        std::fwrite(lignes_.data(), 1, lignes_.size(), trace_);
        plein_ = 0;
        lignes_.clear();
        bornes_.clear();
        return ok;
    }

private:
    static constexpr std::size_t tailleTampon = 1 << 18;
    // The store keeps units first come, first kept: the few hundred a long
    // text calls for from the default voice fit, and peak memory stays
    // under 4 MiB. Units past it are read again each time.
    static constexpr std::size_t tailleMemoire = 2 << 20;

    // What a unit adds to the count when no pair is open before it: known
    // once and for all for a unit of whole pairs of codes.
    struct Compte {
        bool paires = false;  // an even count of bytes, every one a code
        std::uint64_t echantillons = 0;
        int niveau = 0, duree = 0;  // its last pair, when it has one
    };
    struct Entree {
        enum Etat { inconnue, gardee, relue } etat = inconnue;
        std::size_t debut = 0, taille = 0;  // in memoire_, when gardee
        Compte compte{};
        std::uint32_t numero = Plan::brute;  // for the plan
    };
    struct Borne {
        std::size_t finTampon, finTrace;  // where a unit's bytes and its trace line end
    };
    struct Fichier {
        dev_t dev;
        ino_t ino;
        std::size_t debut, taille;
        Compte compte;
    };

    // The plan: every span of "tampon.dp" in order, as a unit of the store
    // (its number in fichiers_) or as bytes to take as they come.
    static constexpr std::uint32_t etapeBrute = Plan::brute;
    void noterPlan(std::uint32_t unite, std::size_t taille) {
        if (plan_) plan_->noter(unite, taille);
    }
    // A unit of the store goes into the plan by its number when it is of
    // whole pairs of codes: the renderer can then take it whole.
    static std::uint32_t numeroPlan(std::size_t k, const Compte& c) {
        return c.paires ? static_cast<std::uint32_t>(k) : etapeBrute;
    }

    // 52 x 52 letter pairs, then the space.
    static int indexLettre(int c) { return c <= 'Z' ? c - 'A' : c - 'a' + 26; }
    static int cle(int a, int b) { return b ? indexLettre(a) * 52 + indexLettre(b) : 52 * 52; }

    // Marks the end of a unit's bytes; writes the buffer out once it is half full.
    bool finUnite() {
        bornes_.push_back({plein_, lignes_.size()});
        if (plein_ >= tailleTampon / 2 || bornes_.size() >= 4096) return vider();
        return true;
    }

    // The count goes through the pair reader, as in the header pass.
    void compter(const unsigned char* p, std::size_t n) { compterPaires(lecteur_, p, n, echantillons_); }

    // Whole pairs only: read from no pair open, no pair is yielded but as
    // part of a run, and none is left open.
    static Compte compteDe(const unsigned char* p, std::size_t n) {
        Compte c;
        LecteurPaires lecteur(niveauRepos);
        if (!compterPaires(lecteur, p, n, c.echantillons) || !lecteur.libre()) return Compte{};
        c.niveau = lecteur.amplitude;
        c.duree = lecteur.force1;
        c.paires = true;
        return c;
    }

    // A unit from the store.
    bool poser(const Entree& e) {
        const unsigned char* p = memoire_.data() + e.debut;
        if (e.compte.paires && lecteur_.libre()) {
            echantillons_ += e.compte.echantillons;
            if (e.taille > 0) lecteur_.apresPaires(e.compte.niveau, e.compte.duree);
        } else {
            compter(p, e.taille);
        }
        noterPlan(e.numero, e.taille);
        // Units kept are never larger than the buffer (lireUnite).
        if (plein_ + e.taille > tailleTampon && !vider()) return false;
        std::memcpy(tampon_.get() + plein_, p, e.taille);
        plein_ += e.taille;
        return finUnite();
    }

    // A fault of this unit's file, reported behind everything before it.
    bool fauteUnite(const char* nom, const std::string& raison = "") {
        bornes_.push_back({plein_, lignes_.size()});
        return vider() && echouer(faute_, Faute::fichier, nom, raison);
    }

    // Takes back the bytes of a unit refused after some were placed, from
    // the logical offset debut of "tampon.dp" (the file is ours until it is linked in).
    void reprendre(std::uint64_t debut) {
        if (debut >= ecrits_) {
            plein_ = static_cast<std::size_t>(debut - ecrits_);
            return;
        }
        plein_ = 0;
        if (ftruncate(sortie_.fd(), static_cast<off_t>(debut)) != 0 ||
            lseek(sortie_.fd(), static_cast<off_t>(debut), SEEK_SET) < 0)
            sortie_.echec(errno);
        ecrits_ = debut;
    }

public:
    // "tampon.dp" linked into place with what was appended: at the end of
    // the text, or at a unit that could not be read, where it keeps the
    // units before it. False with the fault when it could not be.
    bool finirTampon() {
        if (!sortie_.ouvert()) return true;  // no unit: the preamble creerTampon wrote
        if (sortie_.finir()) return true;
        return echouer(faute_, Faute::fichier, nomTampon, sortie_.raison());
    }

private:

    // Reads a unit from its file into the buffer, and into the store the first
    // time when it fits. A file met under another name (the links of a voice
    // laid out by layout.sh) is read only once.
    bool lireUnite(const char* nom, Entree& e) {
        // Never waiting on a FIFO or reading a device: a unit is a regular
        // file of at most maxOctetsUnite bytes, refused with the message of
        // a unit that cannot be opened.
        const int fd = open(nom, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return fauteUnite(nom);
        if (!sortie_.ouvert()) {
            // Opened at the first unit, as each unit once opened it after its own file.
            if (!ouvrirTampon(sortie_, faute_)) {
                close(fd);
                bornes_.push_back({plein_, lignes_.size()});
                const Faute f = faute_;
                vider();
                faute_ = f;
                return false;
            }
            ecrits_ = sizeof preambule;
        }
        struct stat st;
        const bool ordinaire = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (!ordinaire || static_cast<std::uint64_t>(st.st_size) > maxOctetsUnite) {
            close(fd);
            return fauteUnite(nom);
        }
        if (ordinaire && e.etat == Entree::inconnue) {
            for (std::size_t k = 0; k < fichiers_.size(); ++k) {
                const Fichier& f = fichiers_[k];
                if (f.dev == st.st_dev && f.ino == st.st_ino && f.taille == static_cast<std::size_t>(st.st_size)) {
                    close(fd);
                    e = {Entree::gardee, f.debut, f.taille, f.compte, numeroPlan(k, f.compte)};
                    return poser(e);
                }
            }
        }
        // The bytes land in the buffer; a read that fails leaves those before it.
        if (plein_ >= tailleTampon / 2 && !vider()) {
            close(fd);
            return false;
        }
        const std::size_t debut = plein_;
        const std::uint64_t debutFichier = ecrits_ + plein_;
        std::size_t lus = 0;
        bool entier = true;  // all of the unit's bytes are still in the buffer
        ssize_t n;
        for (;;) {
            if (plein_ == tailleTampon) {
                if (!vider()) {
                    close(fd);
                    return false;
                }
                entier = false;
            }
            // One byte past the bound shows a file grown past it.
            n = read(fd, tampon_.get() + plein_, std::min(tailleTampon - plein_, maxOctetsUnite + 1 - lus));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (lus + static_cast<std::size_t>(n) > maxOctetsUnite) {
                close(fd);
                reprendre(debutFichier);
                return fauteUnite(nom);
            }
            compter(tampon_.get() + plein_, static_cast<std::size_t>(n));
            plein_ += static_cast<std::size_t>(n);
            lus += static_cast<std::size_t>(n);
        }
        close(fd);
        if (n < 0) return fauteUnite(nom);
        std::uint32_t numero = etapeBrute;
        if (ordinaire && e.etat == Entree::inconnue) {
            if (entier && memoire_.size() + lus <= tailleMemoire) {
                if (memoire_.capacity() == 0) memoire_.reserve(tailleMemoire);
                const Compte c = compteDe(tampon_.get() + debut, lus);
                e = {Entree::gardee, memoire_.size(), lus, c, numeroPlan(fichiers_.size(), c)};
                memoire_.insert(memoire_.end(), tampon_.get() + debut, tampon_.get() + plein_);
                fichiers_.push_back({st.st_dev, st.st_ino, e.debut, lus, c});
                numero = e.numero;
            } else {
                e.etat = Entree::relue;
            }
        }
        noterPlan(numero, lus);
        return finUnite();
    }

    std::FILE* trace_;
    Faute& faute_;
    Plan* plan_;                                // or null
    SortieFichier sortie_;                      // "tampon.dp", from the first unit on
    std::uint64_t ecrits_ = 0;                  // the bytes in it
    std::unique_ptr<unsigned char[]> tampon_;   // bytes for "tampon.dp" not written yet
    std::size_t plein_ = 0;
    std::string lignes_;                        // trace lines not printed yet
    std::vector<Borne> bornes_;                 // the units in tampon_
    Entree entrees_[52 * 52 + 1];
    std::vector<unsigned char> memoire_;        // the store: units kept, one after another
    std::vector<Fichier> fichiers_;             // the files in the store
    LecteurPaires lecteur_{niveauRepos};        // over every byte of "tampon.dp", for the count
    std::uint64_t echantillons_ = 0;
};

}  // namespace

void refuserLesLus(const char* texte) {
    if (texte) SortieFichier::refuserPartout(texte, "c'est le texte lu");
    char ici[PATH_MAX], cible[PATH_MAX];
    if (!realpath(".", ici)) return;
    for (const char* sortie : {nomTampon, "rendu1.wav"}) {
        struct stat st;
        if (lstat(sortie, &st) != 0 || !S_ISLNK(st.st_mode) || !realpath(sortie, cible)) continue;
        const std::string c = cible;
        const std::size_t barre = c.rfind('/');
        const std::string dossier = barre == 0 ? "/" : c.substr(0, barre), nom = c.substr(barre + 1);
        // "xy.dp" of two letters, or " .dp": a name voxcat reads a unit by.
        const bool unite = (nom.size() == 5 && estLettre(nom[0]) && estLettre(nom[1]) && nom.compare(2, 3, ".dp") == 0) ||
                           nom == " .dp";
        if (dossier == ici && unite) SortieFichier::refuserPartout(c, "c'est une unité de la voix");
    }
}

bool creerTampon(Faute& faute) {
    SortieFichier tampon;
    if (!ouvrirTampon(tampon, faute)) return false;
    return tampon.finir() || echouer(faute, Faute::fichier, nomTampon, tampon.raison());
}

bool assemblerTexte(const char* chemin, std::FILE* trace, Faute& faute, Releve* releve) {
    static const LignesTrace lignes;
    std::FILE* texte = std::fopen(chemin, "r");
    if (!texte) return echouer(faute, Faute::texte, chemin);
    Assembleur assembleur(trace, faute, releve ? releve->plan : nullptr);
    int compte = 0;   // letters held for the pair being formed: 0 or 1
    int tenue = 0;    // the held letter
    unsigned char bloc[1 << 14];
    std::size_t lus;
    while ((lus = std::fread(bloc, 1, sizeof bloc, texte)) > 0) {
        for (std::size_t i = 0; i < lus; ++i) {
            const int c = bloc[i];
            if (c == '\n') continue;
            bool ok = assembleur.tracer(lignes.ligne[c]);
            if (ok && estLettre(c)) {
                if (++compte == 1) {
                    tenue = c;
                } else {
                    compte = 0;
                    ok = assembleur.ajouter(tenue, c);
                }
            } else if (ok && c == ' ') {
                compte = 0;  // an odd letter left over is dropped
                ok = assembleur.ajouter(' ', 0);
            }
            // Anything else leaves a held letter held.
            if (!ok) {
                std::fclose(texte);
                // A unit that cannot be read leaves "tampon.dp" with the units before it.
                if (faute.nom != nomTampon) {
                    const Faute f = faute;
                    if (assembleur.finirTampon()) faute = f;
                }
                return false;
            }
        }
    }
    const bool lu = !std::ferror(texte);
    std::fclose(texte);
    if (!assembleur.vider() || !assembleur.finirTampon()) return false;
    if (!lu) return echouer(faute, Faute::texte, chemin);
    if (releve) {
        releve->echantillons = assembleur.echantillons();
        if (releve->plan) releve->plan->relire();
    }
    return true;
}

bool parlerFichier(const char* chemin, std::FILE* trace, Faute& faute) {
    Plan plan;
    Releve releve;
    releve.plan = &plan;
    return assemblerTexte(chemin, trace, faute, &releve) &&
           fonctionconvertisseur(0, nullptr, faute, releve.echantillons, plan.entier() ? &plan : nullptr);
}

}  // namespace voxcat
