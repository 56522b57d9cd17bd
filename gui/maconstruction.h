// SPDX-License-Identifier: GPL-3.0-or-later
// A voice build run as a program of its own: its progress lines read as they come, its failure told in one line.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class MaConstruction : public QObject {
    Q_OBJECT

public:
    explicit MaConstruction(QObject* parent = nullptr);
    // A build still running is stopped: no orphan is left behind.
    ~MaConstruction() override;

    // Starts the program; ignored while a build runs.
    void lancer(const QString& programme, const QStringList& arguments);
    bool enCours() const { return processus != nullptr; }
    // Every line the last build printed on standard error but its progress:
    // the takes it left out and why, the units missing, its failure.
    const QStringList& messages() const { return messagesErreur; }
    void annuler();

signals:
    // From every "N/M" the program prints.
    void progression(int faits, int total);
    // Each line it prints, for whoever shows them.
    void ligne(const QString& texte);
    // reussie, or the reason: the program's last word on standard error.
    void finie(bool reussie, const QString& raison);

private:
    void lire(QByteArray& reste, const QByteArray& venu, bool erreur);
    void terminer(bool reussie, const QString& raison);

    QProcess* processus = nullptr;
    QString programmeLance;
    QByteArray resteSortie;
    QByteArray resteErreur;
    QString derniereErreur;
    QStringList messagesErreur;
};
