// SPDX-License-Identifier: GPL-3.0-or-later
// The recording window: the reading script one sentence at a time, the level, the takes, and "Construire".
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class MaSeance;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class MonEnregistreur : public QWidget {
    Q_OBJECT

public:
    struct Chemins {
        QString script;           // the reading script, one sentence per line
        QString dossier;          // where the takes go (a folder kept between starts)
        QString construire;       // the voice build: PROGRAM [avant...] TAKES_DIR VOICE_DIR
        QStringList avant;        // its first arguments
        QString voix;             // where the new voice goes
    };

    explicit MonEnregistreur(const Chemins& chemins, QWidget* parent = nullptr);

    MaSeance* seance() const { return session; }

protected:
    // Closing the window ends a take running and keeps it.
    void closeEvent(QCloseEvent* evenement) override;
    // The desktop's font changed: the sentence's follows.
    void changeEvent(QEvent* evenement) override;

signals:
    // The build ended well: the new voice's directory.
    void voixConstruite(const QString& dossier);

private:
    void montrer();
    void grossirPhrase();
    void montrerNiveau(double crete);
    void choisirDossier();
    void ouvrirDossier(const QString& dossier);
    void lancerConstruction();
    void montrerRapport();
    void allerPlusUtile();

    Chemins chemins;
    MaSeance* session;
    QLabel* numero;
    QLabel* phrase;
    QLabel* avisPrise;
    QProgressBar* niveau;
    QPushButton* boutonEnregistrer;
    QPushButton* boutonEcouter;
    QPushButton* boutonPrecedente;
    QPushButton* boutonPasser;
    QPushButton* boutonSuivante;
    QLabel* bilan;
    QLabel* lieu;
    QPushButton* boutonUtile;
    QPushButton* boutonDossier;
    QPushButton* boutonConstruire;
    QProgressBar* avancement;
    QLabel* journal;
    QLabel* statut;
    QPlainTextEdit* rapport;
};
