// SPDX-License-Identifier: GPL-3.0-or-later
// The way from a typed text to its sound: save it, respell and render it off the GUI thread, play "rendu1.wav".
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

#include <cstdint>
#include <string>
#include <vector>

#include "diretexte.h"
#include "epeler.h"
#include "faute.h"
#include "fichier.h"
#include "memoire.h"
#include "monlecteur.h"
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

}  // namespace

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
        return charger(vue.path(), erreur);
    }

    bool charger(const QString& chemin, QString& erreur) {
        voxcat::Faute faute;
        if (!voix.charger(QFile::encodeName(chemin).toStdString(), faute)) {
            erreur = QString::fromStdString(voxcat::messageFaute(faute));
            return false;
        }
        return true;
    }

    bool prendre(const QString& voulue, QString& erreur) {
        if (voulue.isEmpty()) return chargerIci(erreur);
        if (voulue == dossier) return true;
        dossier.clear();
        if (!charger(voulue, erreur)) return false;
        dossier = voulue;
        return true;
    }
};

MaParole::MaParole(QObject* parent)
    : QObject(parent), son(new MonLecteur(this)), memoire(std::make_shared<Memoire>()) {
    connect(son, &MonLecteur::avance, this, &MaParole::avance);
    connect(son, &MonLecteur::arrete, this, &MaParole::arrete);
    connect(son, &MonLecteur::panne, this, &MaParole::statut);
}

// A text still being spoken finishes on the worker; its result goes nowhere.
MaParole::~MaParole() = default;

void MaParole::choisirVoix(const QString& dossier) { voixChoisie = dossier; }

void MaParole::regler(double vitesse, double hauteur) {
    vitesseChoisie = vitesse;
    hauteurChoisie = hauteur;
}

void MaParole::dire(const QString& texte) {
    if (enCours) return;
    son->oublier();

    QString erreur;
    if (!ecrire(nomTexte, texte.toUtf8(), erreur)) {
        emit statut(erreur);
        return;
    }
    enCours = true;
    emit statut(QString());
    emit occupation(true);

    // Everything the job needs goes by value: it may outlive this object.
    voxcat::Reglages reglages;
    reglages.vitesse = vitesseChoisie;
    reglages.hauteur = hauteurChoisie;
    const std::string utf8 = texte.toStdString();
    const QString voulue = voixChoisie;
    const std::shared_ptr<Memoire> m = memoire;
    auto travail = [utf8, voulue, reglages, m]() -> QString {
        std::string paires, raison;
        if (!voxcat::epeler(utf8, paires, raison)) return QString::fromStdString(raison);
        QString erreur;
        if (!ecrire(nomVocal, QByteArray::fromStdString(paires), erreur)) return erreur;
        if (!m->prendre(voulue, erreur)) return erreur;
        std::vector<std::int16_t> echantillons;
        if (!voxcat::direTexte(m->voix, utf8, reglages, echantillons, raison)) return QString::fromStdString(raison);
        // rendu1.wav, as voxcat writes it, replaced whole: the view and the
        // player never see half of it.
        voxcat::Faute faute;
        if (!voxcat::remplacerFichier(nomSon, [&](std::FILE* f) {
                return voxcat::ecrireSon(f, nomSon, echantillons, faute);
            }))
            return QString::fromStdString(faute.genre != voxcat::Faute::aucune ? voxcat::messageFaute(faute)
                                                                               : voxcat::messageFichier(nomSon));
        return QString();
    };
    auto* suivi = new QFutureWatcher<QString>(this);
    connect(suivi, &QFutureWatcher<QString>::finished, this, [this, suivi] {
        suivi->deleteLater();
        fini(suivi->result());
    });
    suivi->setFuture(QtConcurrent::run(ouvrierEspeak(), travail));
}

void MaParole::fini(const QString& erreur) {
    enCours = false;
    emit occupation(false);
    if (!erreur.isEmpty()) {
        // rendu1.wav, if any, is still the previous sound: it is not played.
        emit statut(erreur);
        return;
    }
    QString raison;
    if (!son->charger(nomSon, raison)) {
        emit statut(QString("%1 ne se lit pas : %2").arg(nomSon, raison));
        return;
    }
    son->jouer(0);
}

void MaParole::jouerDepuis(double fraction) {
    if (enCours) return;  // rendu1.wav is being rewritten
    QString erreur;
    if (!son->charger(nomSon, erreur)) {
        emit statut(QString("%1 ne se lit pas : %2").arg(nomSon, erreur));
        return;
    }
    emit statut(QString());
    son->jouer(fraction);
}

void MaParole::arreter() { son->arreter(); }
