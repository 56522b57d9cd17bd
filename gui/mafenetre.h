// The launcher's window: the voice panel, the view of the sound, the text to speak and the way to the mix panel.
#pragma once

#include <QWidget>

class MaParole;
class MaVoix;
class MonMix;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class vocale;

class MaFenetre : public QWidget {
    Q_OBJECT

public:
    MaFenetre();

private:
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
};
