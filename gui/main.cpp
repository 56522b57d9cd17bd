// SPDX-License-Identifier: GPL-3.0-or-later
// pupitre: the desktop launcher; the window lives until "ON OFF" quits the event loop.
#include <QApplication>

#include "mafenetre.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    MaFenetre fenetre;
    fenetre.show();
    // The window goes first, then the application, on the way out.
    return application.exec();
}
