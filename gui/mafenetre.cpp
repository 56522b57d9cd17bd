// The launcher's window: the voice panel at the top left, the sound beside it.
#include "mafenetre.h"

#include <QFont>
#include <QPushButton>

#include "mavoix.h"
#include "monmix.h"
#include "vocale.h"

MaFenetre::MaFenetre() : QWidget() {
    setWindowTitle("pupitre");

    // The panel is made as a window and placed here; its buttons fill its
    // top-left 230 by 200 pixels.
    voix = new MaVoix;
    voix->setParent(this);
    voix->setGeometry(0, 0, 230, 200);

    son = new vocale(this);
    son->move(240, 0);

    boutonMix = new QPushButton("Mix", this);
    boutonMix->setFont(QFont("Comic Sans MS", 14));
    boutonMix->setGeometry(80, 210, 90, 40);

    // A window of its own, closed with this one.
    mix = new MonMix(this);
    connect(boutonMix, SIGNAL(clicked()), mix, SLOT(show()));
    connect(boutonMix, SIGNAL(clicked()), mix, SLOT(raise()));

    setFixedSize(240 + son->width() + 10, 260);
}
