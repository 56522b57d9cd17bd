// SPDX-License-Identifier: GPL-3.0-or-later
// The voice panel: write the text, speak it, quit.
#pragma once

#include <QWidget>

class QPushButton;

class MaVoix : public QWidget {
    Q_OBJECT

public:
    MaVoix();

public slots:
    void ouvrirCompose1();
    void ouvrirLit1();

private:
    QPushButton* boutonOnOff;
    QPushButton* boutonEcriture;
    QPushButton* boutonLecture;
};
