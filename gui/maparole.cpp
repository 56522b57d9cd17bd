// SPDX-License-Identifier: GPL-3.0-or-later
// The way from a typed text to its sound: rendered sentence by sentence off the GUI thread, played as it comes.
#include "maparole.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "diretexte.h"
#include "discours.h"
#include "document.h"
#include "epeler.h"
#include "faute.h"
#include "fichier.h"
#include "memoire.h"
#include "monlecteur.h"
#include "dossier.h"
#include "rendu.h"

namespace {

const char* const nomTexte = "temps/texte.txt";
const char* const nomVocal = "temps/vocal.txt";
const char* const nomSon = "rendu1.wav";

// Written beside the file and renamed over it: whoever reads it meanwhile
// ("Lecture", an editor) sees the old text or the new one, never half.
bool ecrire(const QString& nom, const QByteArray& octets, QString& erreur) {
    QSaveFile f(nom);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        erreur = QString("%1 ne s'écrit pas : %2").arg(nom, f.errorString());
        return false;
    }
    return true;
}

// The next word of the text from i on, as motsDuTexte cuts them: letters and
// digits, with the apostrophes and hyphens inside. -1 when none is left.
int motSuivant(const QString& t, int i, int& longueur) {
    while (i < t.size() && !t[i].isLetterOrNumber()) ++i;
    if (i >= t.size()) return -1;
    int j = i;
    for (;;) {
        while (j < t.size() && t[j].isLetterOrNumber()) ++j;
        const bool lien = j + 1 < t.size() && (t[j] == '\'' || t[j] == QChar(0x2019) || t[j] == '-') &&
                          t[j + 1].isLetterOrNumber();
        if (!lien) break;
        ++j;
    }
    longueur = j - i;
    return i;
}

}  // namespace

void SuiviMots::commencer(const QString& texte) {
    texte_ = texte;
    curseur_ = 0;
    mots_.clear();
}

void SuiviMots::ajouter(qint64 debut, qint64 fin, const QString& dit) {
    // A piece said whole (its words not one to one) spans its first word to its last.
    int premier = -1, dernier = -1;
    int l = 0;
    for (int i = motSuivant(dit, 0, l); i >= 0; i = motSuivant(dit, i + l, l)) {
        const QString mot = dit.mid(i, l);
        // Among the text's next three words; else the next one stands for it.
        int lt = 0, trouve = -1, longueur = 0;
        int k = motSuivant(texte_, curseur_, lt);
        const int suivant = k, longueurSuivant = lt;
        for (int n = 0; n < 3 && k >= 0; ++n, k = motSuivant(texte_, k + lt, lt))
            if (QString::compare(texte_.mid(k, lt), mot, Qt::CaseInsensitive) == 0) {
                trouve = k;
                longueur = lt;
                break;
            }
        if (trouve >= 0) {
            curseur_ = trouve + longueur;
        } else if (suivant >= 0) {
            trouve = suivant;
            longueur = longueurSuivant;  // the cursor stays: "quatorze heures trente" are all of 14h30
        } else {
            continue;
        }
        if (premier < 0) premier = trouve;
        dernier = trouve + longueur;
    }
    if (premier >= 0) mots_.push_back({debut, fin, premier, dernier - premier});
}

QPair<int, int> SuiviMots::a(qint64 image) const {
    // The words come in the order they are heard.
    auto apres = std::upper_bound(mots_.begin(), mots_.end(), image, [](qint64 i, const Mot& m) { return i < m.debut; });
    if (apres == mots_.begin()) return {0, 0};
    const Mot& m = *(apres - 1);
    if (image >= m.fin) return {0, 0};
    return {m.position, m.longueur};
}

const QString MaParole::unitesIci = ".";

QThreadPool* ouvrierEspeak() {
    // Owned by the application: its destructor waits for a job still running.
    static QThreadPool* ouvrier = [] {
        QThreadPool* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        return p;
    }();
    return ouvrier;
}

// What the worker keeps between texts: the voice, loaded once per choice.
// The working directory's units are read again for every text, since the
// user may change them (dpa-a-dp) between two.
struct MaParole::Memoire {
    QString dossier;  // of the voice loaded; empty when none
    voxcat::VoixEnMemoire voix;

    // The working directory as a voice directory: its units seen through
    // links under the names a voice directory gives them.
    bool chargerIci(QString& erreur) {
        QTemporaryDir vue;
        const QDir ici = QDir::current();
        bool ok = vue.isValid() && QFile::link(ici.absoluteFilePath(" .dp"), vue.filePath("espace.dp"));
        for (char a = 'a'; ok && a <= 'z'; ++a)
            for (char b = 'a'; ok && b <= 'z'; ++b) {
                const QString nom = QString(a) + b + ".dp";
                ok = QFile::link(ici.absoluteFilePath(nom), vue.filePath(nom));
            }
        if (!ok) {
            erreur = "Les unités du dossier de travail ne se lisent pas";
            return false;
        }
        dossier.clear();
        return charger(vue.path(), erreur, false);
    }

    // aLaDemande: each unit read when a text first calls for it, from a
    // directory that stays.
    bool charger(const QString& chemin, QString& erreur, bool aLaDemande = true) {
        voxcat::Faute faute;
        if (!voix.charger(QFile::encodeName(chemin).toStdString(), faute, aLaDemande)) {
            erreur = QString::fromStdString(voxcat::messageFaute(faute));
            return false;
        }
        return true;
    }

    // The default voice goes the way dire takes it: found by name (or
    // VOXCAT_VOIX), with its database and marks, each unit read when a text
    // first calls for it.
    bool prendre(const QString& voulue, QString& erreur) {
        if (voulue == unitesIci) return chargerIci(erreur);
        if (voulue.isEmpty()) {
            const voxcat::VoixTrouvee v = voxcat::chercherVoixParDefaut();
            if (!v.defaut.empty()) {
                erreur = QString("La voix %1 est inutilisable : %2")
                             .arg(QString::fromStdString(v.nom), QString::fromStdString(v.defaut));
                return false;
            }
            return prendre(QString::fromStdString(v.dossier), erreur);
        }
        if (voulue == dossier) return true;
        dossier.clear();
        if (!charger(voulue, erreur)) return false;
        dossier = voulue;
        return true;
    }
};

MaParole::MaParole(QObject* parent)
    : QObject(parent), son(new MonLecteur(this)), memoire(std::make_shared<Memoire>()),
      porte(std::make_shared<MaParole*>(this)) {
    connect(son, &MonLecteur::avance, this, &MaParole::avance);
    connect(son, &MonLecteur::avance, this, &MaParole::suivreLecture);
    connect(son, &MonLecteur::arrete, this, [this] { suivreLecture(-1); });
    connect(son, &MonLecteur::arrete, this, &MaParole::arrete);
    connect(son, &MonLecteur::panne, this, &MaParole::statut);
}

// A text still being spoken finishes on the worker; its result goes nowhere.
MaParole::~MaParole() { *porte = nullptr; }

void MaParole::choisirVoix(const QString& dossier) { voixChoisie = dossier; }

void MaParole::regler(double vitesse, double hauteur) {
    vitesseChoisie = vitesse;
    hauteurChoisie = hauteur;
}

void MaParole::dire(const QString& texte) { parler(texte, QString(), QString()); }

void MaParole::ecouterPrononciation(const QString& mot, const QString& prononciation) {
    parler(mot, mot, prononciation);
}

void MaParole::parler(const QString& texte, const QString& ecrit, const QString& dit) {
    if (enCours) return;
    son->oublier();
    suivreLecture(-1);
    // A word tried for the lexicon is not the pane's text: nothing to show there.
    mots.commencer(ecrit.isEmpty() && dit.isEmpty() ? texte : QString());
    imagesDites = -1;

    // Laid out for voxcat: the text kept where the next window and "Lecture"
    // find it; a word only tried is heard, nothing written.
    const bool essai = !ecrit.isEmpty() || !dit.isEmpty();
    const bool dispose = !essai && QDir("temps").exists();
    QString erreur;
    if (dispose && !ecrire(nomTexte, texte.toUtf8(), erreur)) {
        emit statut(erreur);
        return;
    }
    enCours = true;
    emit statut(QString());
    emit occupation(true);
    son->commencer(44100, 1);

    // Everything the job needs goes by value: it may outlive this object.
    voxcat::Reglages reglages;
    reglages.vitesse = vitesseChoisie;
    reglages.hauteur = hauteurChoisie;
    const std::string utf8 = texte.toStdString();
    const std::string entreeEcrite = ecrit.toStdString(), entreeDite = dit.toStdString();
    const QString voulue = voixChoisie;
    const std::shared_ptr<Memoire> m = memoire;
    const quint64 tour = ++tourEnCours;
    const std::shared_ptr<MaParole*> vers = porte;
    auto travail = [utf8, entreeEcrite, entreeDite, essai, voulue, reglages, m, dispose, tour,
                    vers]() -> QPair<QString, bool> {
        std::string paires, raison;
        QString erreur;
        // The lexicons every program reads (the user's read again once changed).
        std::string lignesPassees;
        voxcat::Diction diction;
        diction.lexique = voxcat::lexiqueParDefaut(lignesPassees);
        // Each word where the samples put it, for the pane to show it as it is heard.
        diction.mot = [vers, tour](const voxcat::MotDit& mot) {
            const qint64 debut = static_cast<qint64>(mot.debut), fin = static_cast<qint64>(mot.fin);
            const QString dit = QString::fromStdString(mot.texte);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [vers, tour, debut, fin, dit] {
                    if (*vers && tour == (*vers)->tourEnCours) {
                        (*vers)->mots.ajouter(debut, fin, dit);
                        (*vers)->montrerMot();  // the sound may be in it already
                    }
                },
                Qt::QueuedConnection);
        };
        if (essai) {
            // The entry tried goes over the lexicons, as it will once saved.
            auto avecEssai = std::make_shared<voxcat::Lexique>(*diction.lexique);
            if (!avecEssai->ajouter(entreeEcrite, entreeDite))
                return {"Une entrée veut un mot et sa prononciation, sans tabulation ni fin de ligne", false};
            diction.lexique = avecEssai;
        }
        if (dispose) {
            // What "Lecture" speaks with voxcat: the text as epeler respells it.
            if (!voxcat::epeler(voxcat::preparerTexte(utf8, diction.lexique.get()), paires, raison))
                return {QString::fromStdString(raison), false};
            if (!ecrire(nomVocal, QByteArray::fromStdString(paires), erreur)) return {erreur, false};
        }
        if (!m->prendre(voulue, erreur)) return {erreur, false};
        std::vector<std::int16_t> tout;
        // dire's own entry: the same front end, the same samples.
        const bool dit = voxcat::direDocument(
            m->voix, utf8, reglages,
            [&](const std::vector<std::int16_t>& s, double) {
                if (dispose) tout.insert(tout.end(), s.begin(), s.end());
                const QByteArray octets(reinterpret_cast<const char*>(s.data()),
                                        static_cast<int>(s.size() * sizeof(std::int16_t)));
                // Run on the GUI thread, where this object lives and dies.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [vers, tour, octets] {
                        if (*vers) (*vers)->recevoir(tour, octets);
                    },
                    Qt::QueuedConnection);
                return true;
            },
            raison, nullptr, diction);
        if (!dit) return {QString::fromStdString(raison), false};
        // Said; a lexicon's lines passed over are worth a word all the same.
        const QString avertissement =
            lignesPassees.empty() ? QString()
                                  : "Lignes du lexique passées : " + QString::fromStdString(lignesPassees).trimmed();
        if (!dispose) return {avertissement, false};
        // rendu1.wav, as voxcat writes it, replaced whole: the picture and
        // "Jouer" never see half of it.
        voxcat::Faute faute;
        if (!voxcat::remplacerFichier(nomSon, [&](std::FILE* f) { return voxcat::ecrireSon(f, nomSon, tout, faute); }))
            return {QString::fromStdString(faute.genre != voxcat::Faute::aucune ? voxcat::messageFaute(faute)
                                                                                : voxcat::messageFichier(nomSon)),
                    false};
        return {avertissement, true};
    };
    auto* suivi = new QFutureWatcher<QPair<QString, bool>>(this);
    connect(suivi, &QFutureWatcher<QPair<QString, bool>>::finished, this, [this, suivi] {
        suivi->deleteLater();
        fini(suivi->result().first, suivi->result().second);
    });
    suivi->setFuture(QtConcurrent::run(ouvrierEspeak(), travail));
}

// A piece of the text being said: heard from the first one on.
void MaParole::recevoir(quint64 tour, const QByteArray& echantillons) {
    if (tour != tourEnCours || !enCours) return;
    const bool premier = !son->charge();
    son->ajouter(echantillons);
    if (premier && son->charge()) son->jouer(0);
}

void MaParole::fini(const QString& erreur, bool ecrit) {
    enCours = false;
    son->terminer();
    imagesDites = son->longueur();
    enMemoire = !ecrit;
    emit occupation(false);
    // A failure after the first sentences: what was said is heard, the
    // reason shown; rendu1.wav is still the previous sound.
    if (!erreur.isEmpty()) emit statut(erreur);
}

void MaParole::jouerDepuis(double fraction) {
    if (enCours) return;  // rendu1.wav is being rewritten
    if (enMemoire && son->charge()) {
        emit statut(QString());
        son->jouer(fraction);
        return;
    }
    QString erreur;
    if (!son->charger(nomSon, erreur)) {
        emit statut(QString("%1 ne se lit pas : %2").arg(nomSon, erreur));
        return;
    }
    // rendu1.wav written by another (Lecture) is not the sound the words belong to.
    if (son->longueur() != imagesDites) mots.commencer(QString());
    emit statut(QString());
    son->jouer(fraction);
}

// fraction < 0: the sound stopped.
void MaParole::suivreLecture(double fraction) {
    imageEntendue = fraction < 0 ? -1 : static_cast<qint64>(fraction * static_cast<double>(son->longueur()));
    montrerMot();
}

void MaParole::montrerMot() {
    const QPair<int, int> m = imageEntendue < 0 ? QPair<int, int>{0, 0} : mots.a(imageEntendue);
    if (m == motMontre) return;
    motMontre = m;
    emit motEntendu(m.first, m.second);
}

void MaParole::arreter() { son->arreter(); }
