// SPDX-License-Identifier: GPL-3.0-or-later
// A reading session: the reading script, one take per sentence kept in a folder, and the voice built from them.
#include "maseance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <string>
#include <utility>
#include <vector>

#include "couverture.h"
#include "faute.h"
#include "maconstruction.h"
#include "maparole.h"
#include "monlecteur.h"
#include "monmicro.h"
#include "sons.h"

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

// Quietly: whoever would be told is going away too.
MaSeance::~MaSeance() {
    if (!entree->enregistre()) return;
    entree->blockSignals(true);
    entree->arreter();
    QString erreur;
    if (!entree->prise().isEmpty()) entree->ecrire(nomPrise(ici), erreur);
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
        erreur = QString::fromStdString(voxcat::messageFichier(source.toStdString(), f.errorString().toStdString()));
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
        erreur = QString::fromStdString(voxcat::messageFichier(copie.toStdString()));
        return false;
    }
    cheminScript = copie;
    dossierPrises = dossier;
    phrases = lues;
    ici = 0;
    while (ici < phrases.size() - 1 && aUnePrise(ici)) ++ici;
    compterUnites();
    emit statut(QString());
    emit change();
    return true;
}

// The units each sentence says, found in its phonemes as libespeak-ng reads
// it: on the one thread that may call libespeak-ng.
void MaSeance::compterUnites() {
    unitesParPhrase.clear();
    unitesTable = -1;
    QStringList textes;
    for (const Phrase& p : phrases) textes << p.texte;
    using Resultat = std::pair<int, QVector<QVector<int>>>;
    auto travail = [textes]() -> Resultat {
        std::string erreur;
        const std::vector<voxcat::Son>& table = voxcat::sonsParDefaut(erreur);
        std::vector<std::vector<std::string>> unites;
        for (const voxcat::Son& s : table)
            if (s.pause < 0) unites.push_back(s.phonemes);
        QVector<QVector<int>> dites;
        for (const QString& t : textes) {
            std::vector<voxcat::PhonemeLu> suite;
            QVector<int> ici;
            if (voxcat::lirePhonemes(t.toStdString(), suite, erreur)) {
                const auto occurrences = voxcat::trouverOccurrences(unites, suite);
                for (std::size_t u = 0; u < occurrences.size(); ++u)
                    if (!occurrences[u].empty()) ici.append(int(u));
            }
            dites.append(ici);
        }
        return {int(unites.size()), dites};
    };
    auto* suivi = new QFutureWatcher<Resultat>(this);
    connect(suivi, &QFutureWatcher<Resultat>::finished, this, [this, suivi, textes] {
        suivi->deleteLater();
        // A script opened since has its own count coming.
        if (textes.size() != phrases.size()) return;
        unitesTable = suivi->result().first;
        unitesParPhrase = suivi->result().second;
        emit change();
    });
    suivi->setFuture(QtConcurrent::run(ouvrierEspeak(), travail));
}

int MaSeance::unitesCouvertes() const {
    if (unitesParPhrase.size() != phrases.size()) return -1;
    QSet<int> dites;
    for (int i = 0; i < phrases.size(); ++i)
        if (aUnePrise(i))
            for (int u : unitesParPhrase[i]) dites.insert(u);
    return dites.size();
}

int MaSeance::unitesDuScript() const {
    if (unitesParPhrase.size() != phrases.size()) return -1;
    QSet<int> dites;
    for (const QVector<int>& l : unitesParPhrase)
        for (int u : l) dites.insert(u);
    return dites.size();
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
