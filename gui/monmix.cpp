// SPDX-License-Identifier: GPL-3.0-or-later
// The mix panel: a row per composition, "Ecriture" opens it, "Mix" speaks it and plays the sound.
#include "monmix.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

// Sizes every table below and the number of rows. A table with too many entries does not compile,
// but one with too few compiles and ends in null pointers.
constexpr int compositions = 16;

// Every command line is written out here in full: nothing typed or read
// ever enters one.
const char* const nomsCompositions[compositions] = {
    "temps/vocal.txt",
    "temps/vocal2.txt",
    "temps/vocal3.txt",
    "temps/vocal4.txt",
    "temps/vocal5.txt",
    "temps/vocal6.txt",
    "temps/vocal7.txt",
    "temps/vocal8.txt",
    "temps/vocal9.txt",
    "temps/vocal10.txt",
    "temps/vocal11.txt",
    "temps/vocal12.txt",
    "temps/vocal13.txt",
    "temps/vocal14.txt",
    "temps/vocal15.txt",
    "temps/vocal16.txt",
};

// Same order as the names: entry i opens the file shown on row i. Paths are relative, so they
// depend on the directory the program was started from.
const char* const commandesEcriture[compositions] = {
    "xdg-open temps/vocal.txt",
    "xdg-open temps/vocal2.txt",
    "xdg-open temps/vocal3.txt",
    "xdg-open temps/vocal4.txt",
    "xdg-open temps/vocal5.txt",
    "xdg-open temps/vocal6.txt",
    "xdg-open temps/vocal7.txt",
    "xdg-open temps/vocal8.txt",
    "xdg-open temps/vocal9.txt",
    "xdg-open temps/vocal10.txt",
    "xdg-open temps/vocal11.txt",
    "xdg-open temps/vocal12.txt",
    "xdg-open temps/vocal13.txt",
    "xdg-open temps/vocal14.txt",
    "xdg-open temps/vocal15.txt",
    "xdg-open temps/vocal16.txt",
};

// Same order again. The program is itself named by a relative path, so it has to be found under
// temps in the working directory.
const char* const commandesLecture[compositions] = {
    "temps/voxcat temps/vocal.txt",
    "temps/voxcat temps/vocal2.txt",
    "temps/voxcat temps/vocal3.txt",
    "temps/voxcat temps/vocal4.txt",
    "temps/voxcat temps/vocal5.txt",
    "temps/voxcat temps/vocal6.txt",
    "temps/voxcat temps/vocal7.txt",
    "temps/voxcat temps/vocal8.txt",
    "temps/voxcat temps/vocal9.txt",
    "temps/voxcat temps/vocal10.txt",
    "temps/voxcat temps/vocal11.txt",
    "temps/voxcat temps/vocal12.txt",
    "temps/voxcat temps/vocal13.txt",
    "temps/voxcat temps/vocal14.txt",
    "temps/voxcat temps/vocal15.txt",
    "temps/voxcat temps/vocal16.txt",
};

// Like the voice panel, each command blocks until it ends and its status is
// left to the shell to print.
void composer(int n) {
    // Compositions are numbered from 1 and the table from 0: composer(1) runs entry 0. The number
    // is not checked, so callers must stay within 1 to 16.
    std::system(commandesEcriture[n - 1]);
}

// A failed run leaves the previous rendu1.wav in place: it is not handed to
// the player as if it were the new sound.
void mixer(int n) {
    // The sound is opened only after the command has ended with status 0, which relies on
    // std::system waiting for it. Every composition ends at the same rendu1.wav, so only the
    // latest one is there to play.
    if (std::system(commandesLecture[n - 1]) != 0) return;
    std::system("xdg-open rendu1.wav");  // the desktop's player speaks it
}

}  // namespace

MonMix::MonMix(QWidget* fenetre) : QWidget(fenetre, Qt::Window), fenetre(fenetre) {
    setWindowTitle("pupitre mix");
    // Each row's buttons go to its own slots, by signature.
    const char* const slotsEcriture[compositions] = {
        SLOT(ouvrirCompose1()),
        SLOT(ouvrirCompose2()),
        SLOT(ouvrirCompose3()),
        SLOT(ouvrirCompose4()),
        SLOT(ouvrirCompose5()),
        SLOT(ouvrirCompose6()),
        SLOT(ouvrirCompose7()),
        SLOT(ouvrirCompose8()),
        SLOT(ouvrirCompose9()),
        SLOT(ouvrirCompose10()),
        SLOT(ouvrirCompose11()),
        SLOT(ouvrirCompose12()),
        SLOT(ouvrirCompose13()),
        SLOT(ouvrirCompose14()),
        SLOT(ouvrirCompose15()),
        SLOT(ouvrirCompose16()),
    };

    const char* const slotsMix[compositions] = {
        SLOT(ouvrirMix1()),
        SLOT(ouvrirMix2()),
        SLOT(ouvrirMix3()),
        SLOT(ouvrirMix4()),
        SLOT(ouvrirMix5()),
        SLOT(ouvrirMix6()),
        SLOT(ouvrirMix7()),
        SLOT(ouvrirMix8()),
        SLOT(ouvrirMix9()),
        SLOT(ouvrirMix10()),
        SLOT(ouvrirMix11()),
        SLOT(ouvrirMix12()),
        SLOT(ouvrirMix13()),
        SLOT(ouvrirMix14()),
        SLOT(ouvrirMix15()),
        SLOT(ouvrirMix16()),
    };

    const QFont police("Comic Sans MS", 10);

    // A grid that grows with the fonts: the composition's file, then its two buttons.
    QGridLayout* grille = new QGridLayout(this);
    grille->setHorizontalSpacing(10);
    grille->setVerticalSpacing(4);

    QPushButton* boutonFenetre = new QPushButton("pupitre", this);
    boutonFenetre->setFont(police);
    boutonFenetre->setAccessibleName("pupitre");
    boutonFenetre->setAccessibleDescription("Ramène la fenêtre de pupitre");
    connect(boutonFenetre, SIGNAL(clicked()), this, SLOT(ouvrirMaFenetre()));
    grille->addWidget(boutonFenetre, 0, 0, Qt::AlignLeft);
    grille->setRowMinimumHeight(1, 6);

    for (int i = 0; i < compositions; ++i) {
        const QString fichier = nomsCompositions[i];
        QLabel* nom = new QLabel(fichier, this);

        QPushButton* ecriture = new QPushButton("Ecriture", this);
        ecriture->setFont(police);
        ecriture->setAccessibleName("Ecriture de " + fichier);
        connect(ecriture, SIGNAL(clicked()), this, slotsEcriture[i]);
        nom->setBuddy(ecriture);

        QPushButton* mix = new QPushButton("Mix", this);
        mix->setFont(police);
        mix->setAccessibleName("Mix de " + fichier);
        mix->setAccessibleDescription("temps/voxcat le lit, puis le lecteur du bureau joue rendu1.wav");
        connect(mix, SIGNAL(clicked()), this, slotsMix[i]);

        grille->addWidget(nom, i + 2, 0);
        grille->addWidget(ecriture, i + 2, 1);
        grille->addWidget(mix, i + 2, 2);
    }
    grille->setColumnStretch(0, 1);
}

void MonMix::ouvrirMaFenetre() {
    // The panel can be built without a parent, and then there is nothing to bring back.
    if (!fenetre) return;
    // Shown first, as a hidden window cannot come to the front; then it is raised above the others
    // and asks for the keyboard.
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
}

// One slot per row, numbered from 1 like the files. Adding a composition means a larger count, an
// entry in each of the five tables, and two more slots declared and defined.
void MonMix::ouvrirCompose1() { composer(1); }
void MonMix::ouvrirCompose2() { composer(2); }
void MonMix::ouvrirCompose3() { composer(3); }
void MonMix::ouvrirCompose4() { composer(4); }
void MonMix::ouvrirCompose5() { composer(5); }
void MonMix::ouvrirCompose6() { composer(6); }
void MonMix::ouvrirCompose7() { composer(7); }
void MonMix::ouvrirCompose8() { composer(8); }
void MonMix::ouvrirCompose9() { composer(9); }
void MonMix::ouvrirCompose10() { composer(10); }
void MonMix::ouvrirCompose11() { composer(11); }
void MonMix::ouvrirCompose12() { composer(12); }
void MonMix::ouvrirCompose13() { composer(13); }
void MonMix::ouvrirCompose14() { composer(14); }
void MonMix::ouvrirCompose15() { composer(15); }
void MonMix::ouvrirCompose16() { composer(16); }

// The click is not finished until the composition has been spoken and the opener has returned, so
// the interface does not respond in the meantime.
void MonMix::ouvrirMix1() { mixer(1); }
void MonMix::ouvrirMix2() { mixer(2); }
void MonMix::ouvrirMix3() { mixer(3); }
void MonMix::ouvrirMix4() { mixer(4); }
void MonMix::ouvrirMix5() { mixer(5); }
void MonMix::ouvrirMix6() { mixer(6); }
void MonMix::ouvrirMix7() { mixer(7); }
void MonMix::ouvrirMix8() { mixer(8); }
void MonMix::ouvrirMix9() { mixer(9); }
void MonMix::ouvrirMix10() { mixer(10); }
void MonMix::ouvrirMix11() { mixer(11); }
void MonMix::ouvrirMix12() { mixer(12); }
void MonMix::ouvrirMix13() { mixer(13); }
void MonMix::ouvrirMix14() { mixer(14); }
void MonMix::ouvrirMix15() { mixer(15); }
// The highest number has to equal the count of compositions: 16 reads entry 15, the last one in
// the table.
void MonMix::ouvrirMix16() { mixer(16); }
