// The launcher's window: the voice panel, the view of the sound and the way to the mix panel.
#pragma once

#include <QWidget>

class MaVoix;
class MonMix;
class QPushButton;
class vocale;

class MaFenetre : public QWidget {
    Q_OBJECT

public:
    MaFenetre();

private:
    MaVoix* voix;
    vocale* son;
    MonMix* mix;
    QPushButton* boutonMix;
};
