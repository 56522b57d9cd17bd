// SPDX-License-Identifier: GPL-3.0-or-later
// pupitre: the desktop launcher; the window lives until "ON OFF" quits the event loop.
#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "mafenetre.h"

int main(int argc, char* argv[]) {
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs("usage: pupitre\nLa fenêtre de voxcat : écrire, entendre, voir le son, choisir la voix, "
                   "enregistrer la vôtre.\n",
                   stdout);
        return 0;
    }
    QApplication application(argc, argv);
    // QApplication sets the C library's locale from the desktop's: in French
    // strtod would stop at the point of a voice's "gain -5.8" and refuse the
    // voice. Numbers are read in the "C" locale; Qt's own follow QLocale.
    std::setlocale(LC_NUMERIC, "C");
    MaFenetre fenetre;
    fenetre.show();
    // The window goes first, then the application, on the way out.
    return application.exec();
}
