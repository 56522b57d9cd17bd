// SPDX-License-Identifier: GPL-3.0-or-later
// A reading session: the reading script, one take per sentence kept in a folder, and the voice built from them.
#include "maseance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "maconstruction.h"
#include "monlecteur.h"
#include "monmicro.h"

namespace {

// The folder keeps the script its takes were read from: come back to it
// after the script changed and the numbers still match the sentences.
const char* const copieScript = "lecture.txt";

}  // namespace

MaSeance::MaSeance(QObject* parent)
    : QObject(parent), entree(new MonMicro(this)), son(new MonLecteur(this)), chantier(new MaConstruction(this)) {
    connect(entree, &MonMicro::panne, this, [this](const QString& raison) {
        garder();
        emit statut(raison);
        emit change();
    });
    connect(son, &MonLecteur::panne, this, &MaSeance::statut);
}

bool MaSeance::ouvrir(const QString& script, const QString& dossier, QString& erreur) {
    entree->arreter();
    son->oublier();
    if (!QDir().mkpath(dossier)) {
        erreur = QString("Le dossier %1 ne se crée pas").arg(dossier);
        return false;
    }
    const QString copie = QDir(dossier).filePath(copieScript);
    const QString source = QFile::exists(copie) ? copie : script;
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly)) {
        erreur = QString("Ce fichier ne va pas %1 : %2").arg(source, f.errorString());
        return false;
    }
    const QByteArray octets = f.readAll();
    QVector<Phrase> lues;
    const QList<QByteArray> lignes = octets.split('\n');
    for (int i = 0; i < lignes.size(); ++i) {
        const QString texte = QString::fromUtf8(lignes[i]).trimmed();
        if (!texte.isEmpty()) lues.append({i + 1, texte});
    }
    if (lues.isEmpty()) {
        erreur = QString("Aucune phrase à lire dans %1").arg(source);
        return false;
    }
    if (source != copie && !QFile::copy(source, copie)) {
        erreur = QString("Ce fichier ne va pas %1").arg(copie);
        return false;
    }
    cheminScript = copie;
    dossierPrises = dossier;
    phrases = lues;
    ici = 0;
    while (ici < phrases.size() - 1 && aUnePrise(ici)) ++ici;
    emit statut(QString());
    emit change();
    return true;
}

QString MaSeance::nomPrise(int i) const {
    return QDir(dossierPrises).filePath(QString("%1.wav").arg(phrases[i].ligne, 3, 10, QChar('0')));
}

bool MaSeance::aUnePrise(int i) const { return QFileInfo(nomPrise(i)).isFile(); }

int MaSeance::prises() const {
    int n = 0;
    for (int i = 0; i < phrases.size(); ++i) n += aUnePrise(i);
    return n;
}

bool MaSeance::enregistre() const { return entree->enregistre(); }

// Writes the take that just ended; false when there was none or it failed.
bool MaSeance::garder() {
    if (entree->prise().isEmpty()) {
        emit statut(entree->conseil());
        return false;
    }
    QString erreur;
    if (!entree->ecrire(nomPrise(ici), erreur)) {
        emit statut(QString("La prise ne s'écrit pas dans %1 : %2").arg(nomPrise(ici), erreur));
        return false;
    }
    const QString conseil = entree->conseil();
    emit statut(conseil);
    emit priseGardee(ici, conseil);
    return true;
}

void MaSeance::basculer() {
    if (phrases.isEmpty()) return;
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    } else {
        son->arreter();
        QString erreur;
        if (!entree->demarrer(erreur)) {
            emit statut(erreur);
            return;
        }
        emit statut(QString());
    }
    emit change();
}

void MaSeance::suivante() {
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    }
    aller(ici + 1);
}

void MaSeance::passer() { aller(ici + 1); }

void MaSeance::precedente() { aller(ici - 1); }

void MaSeance::aller(int i) {
    if (phrases.isEmpty()) return;
    if (entree->enregistre()) {
        // Thrown away: whoever moves on while recording did not mean to keep it.
        entree->arreter();
        emit statut(QString());
    }
    son->arreter();
    ici = qBound(0, i, phrases.size() - 1);
    emit change();
}

void MaSeance::ecouter() {
    if (phrases.isEmpty() || entree->enregistre()) return;
    QString erreur;
    if (!son->charger(nomPrise(ici), erreur)) {
        emit statut(QString("Pas de prise à écouter pour cette phrase"));
        return;
    }
    son->jouer(0);
}

void MaSeance::construire(const QString& programme, const QStringList& avant, const QString& voix) {
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    }
    chantier->lancer(programme, avant + QStringList{dossierPrises, voix});
    emit change();
}
