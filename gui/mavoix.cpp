// SPDX-License-Identifier: GPL-3.0-or-later
// The voice panel: three buttons at fixed places, two fixed shell commands.
#include "mavoix.h"

#include <QApplication>
#include <QFont>
#include <QPushButton>

#include <cstdlib>

MaVoix::MaVoix() : QWidget() {
    boutonOnOff = new QPushButton("ON OFF", this);
    boutonOnOff->setFont(QFont("Comic Sans MS", 10));
    boutonOnOff->setGeometry(150, 2, 80, 20);

    boutonEcriture = new QPushButton("Ecriture", this);
    boutonEcriture->setFont(QFont("Comic Sans MS", 14));
    boutonEcriture->setGeometry(80, 50, 90, 50);

    boutonLecture = new QPushButton("Lecture", this);
    boutonLecture->setFont(QFont("Comic Sans MS", 14));
    boutonLecture->setGeometry(80, 150, 90, 50);

    connect(boutonOnOff, SIGNAL(clicked()), qApp, SLOT(quit()));
    connect(boutonEcriture, SIGNAL(clicked()), this, SLOT(ouvrirCompose1()));
    connect(boutonLecture, SIGNAL(clicked()), this, SLOT(ouvrirLit1()));
}

// Both commands block this thread until they end: runs never overlap. Their
// status is not ours to report; the shell and the engine print their own.
void MaVoix::ouvrirCompose1() {
    std::system("xdg-open temps/vocal.txt");
}

void MaVoix::ouvrirLit1() {
    std::system("temps/voxcat temps/vocal.txt");
}
