// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's window: the voice panel, the view of the sound, the text to speak, its voice, speed and pitch, and the ways to the mix panel and the recording window.
#pragma once

#include <QWidget>

class MaParole;
class MaVoix;
class MonEnregistreur;
class MonLexique;
class MonMix;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class vocale;

class MaFenetre : public QWidget {
    Q_OBJECT

public:
    MaFenetre();

    // Adds a voice directory to the choice (once; by its name when it is one
    // of the voices by name) and chooses it; false, with the reason in the
    // status line, when it holds no voice or cannot speak.
    bool choisirVoix(const QString& dossier);

private:
    void remplirVoix();
    void choisirParDefaut();
    int entreeDe(const QString& chemin) const;  // the entry of a voice directory, or -1
    void voixChoisie(int index);
    void reglagesChanges();
    void ouvrirEnregistreur();
    void ouvrirLexique();

    MaVoix* voix;
    MaParole* parole;
    vocale* son;
    MonMix* mix;
    QPushButton* boutonMix;
    QPushButton* boutonJouer;
    QPushButton* boutonArret;
    QPlainTextEdit* texte;
    QPushButton* boutonDire;
    QLabel* statut;
    QComboBox* choixVoix;
    QSlider* vitesse;
    QSlider* hauteur;
    QLabel* valeurVitesse;
    QLabel* valeurHauteur;
    QPushButton* boutonEnregistrer;
    QPushButton* boutonPrononciation;
    MonEnregistreur* enregistreur = nullptr;
    MonLexique* prononciation = nullptr;
    int voixPrecedente = 0;
    int revisionDite = -1;  // the pane's text as it was said: its words are shown as they are heard
};
