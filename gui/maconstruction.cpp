// SPDX-License-Identifier: GPL-3.0-or-later
// A voice build run as a program of its own: its progress lines read as they come, its failure told in one line.
#include "maconstruction.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

MaConstruction::MaConstruction(QObject* parent) : QObject(parent) {}

MaConstruction::~MaConstruction() {
    if (!processus) return;
    processus->disconnect(this);
    processus->kill();
    processus->waitForFinished(2000);
}

void MaConstruction::lancer(const QString& programme, const QStringList& arguments) {
    if (processus) return;
    resteSortie.clear();
    resteErreur.clear();
    derniereErreur.clear();
    messagesErreur.clear();
    programmeLance = QFileInfo(programme).fileName();
    processus = new QProcess(this);
    connect(processus, &QProcess::readyReadStandardOutput, this,
            [this] { lire(resteSortie, processus->readAllStandardOutput(), false); });
    connect(processus, &QProcess::readyReadStandardError, this,
            [this] { lire(resteErreur, processus->readAllStandardError(), true); });
    connect(processus, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus fin) {
                // Lines that ended without a line feed are still lines.
                lire(resteSortie, processus->readAllStandardOutput() + '\n', false);
                lire(resteErreur, processus->readAllStandardError() + '\n', true);
                if (fin != QProcess::NormalExit)
                    terminer(false, programmeLance + " s'est arrêté en route");
                else if (code != 0)
                    terminer(false, derniereErreur.isEmpty()
                                        ? QString("%1 a échoué (statut %2)").arg(programmeLance).arg(code)
                                        : derniereErreur);
                else
                    terminer(true, QString());
            });
    connect(processus, &QProcess::errorOccurred, this, [this](QProcess::ProcessError erreur) {
        // A program that never started sends no finished().
        if (erreur == QProcess::FailedToStart)
            terminer(false, QString("%1 ne démarre pas : %2").arg(programmeLance, processus->errorString()));
    });
    // Below the window's priority: a build takes every core it can get, and
    // the GUI thread must still be woken on time.
    const QString nice = QStandardPaths::findExecutable("nice");
    if (nice.isEmpty())
        processus->start(programme, arguments);
    else
        processus->start(nice, QStringList{"-n", "10", programme} + arguments);
}

void MaConstruction::annuler() {
    if (!processus) return;
    processus->disconnect(this);
    processus->kill();
    processus->waitForFinished(2000);
    terminer(false, "Construction annulée");
}

// Progress is often rewritten in place with a carriage return: both end a line.
void MaConstruction::lire(QByteArray& reste, const QByteArray& venu, bool erreur) {
    static const QRegularExpression compte("(\\d+)\\s*/\\s*(\\d+)");
    reste += venu;
    int debut = 0;
    for (int i = 0; i < reste.size(); ++i) {
        if (reste[i] != '\n' && reste[i] != '\r') continue;
        const QString texte = QString::fromLocal8Bit(reste.mid(debut, i - debut)).trimmed();
        debut = i + 1;
        if (texte.isEmpty()) continue;
        const QRegularExpressionMatch m = compte.match(texte);
        if (m.hasMatch() && m.captured(2).toInt() > 0)
            emit progression(m.captured(1).toInt(), m.captured(2).toInt());
        else if (erreur) {
            derniereErreur = texte;
            messagesErreur << texte;
        }
        emit ligne(texte);
    }
    reste.remove(0, debut);
}

void MaConstruction::terminer(bool reussie, const QString& raison) {
    if (processus) {
        processus->disconnect(this);
        processus->deleteLater();
        processus = nullptr;
    }
    emit finie(reussie, raison);
}
