// The launcher's window: the voice panel at the top left, the sound beside it, the text to speak below.
#include "mafenetre.h"

#include <QFile>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "maparole.h"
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

    parole = new MaParole(this);

    son = new vocale(this, parole);
    son->move(240, 0);
    const int largeur = 240 + son->width() + 10;

    boutonMix = new QPushButton("Mix", this);
    boutonMix->setFont(QFont("Comic Sans MS", 14));
    boutonMix->setGeometry(80, 210, 90, 40);

    // A window of its own, closed with this one.
    mix = new MonMix(this);
    connect(boutonMix, SIGNAL(clicked()), mix, SLOT(show()));
    connect(boutonMix, SIGNAL(clicked()), mix, SLOT(raise()));

    const int sousLeSon = son->height() + 10;
    boutonJouer = new QPushButton("Jouer", this);
    boutonJouer->setGeometry(240, sousLeSon, 90, 30);
    boutonArret = new QPushButton("Arrêt", this);
    boutonArret->setGeometry(340, sousLeSon, 90, 30);
    connect(boutonJouer, &QPushButton::clicked, parole, [this] { parole->jouerDepuis(0); });
    connect(boutonArret, &QPushButton::clicked, parole, &MaParole::arreter);

    texte = new QPlainTextEdit(this);
    texte->setGeometry(10, sousLeSon + 40, largeur - 20, 110);
    texte->setTabChangesFocus(true);
    texte->setPlaceholderText("Écrivez ici le texte à dire, puis Ctrl+Entrée");
    QFile garde("temps/texte.txt");
    if (garde.open(QIODevice::ReadOnly)) texte->setPlainText(QString::fromUtf8(garde.readAll()));

    boutonDire = new QPushButton("Dire", this);
    boutonDire->setFont(QFont("Comic Sans MS", 14));
    boutonDire->setGeometry(10, sousLeSon + 160, 120, 40);
    auto dire = [this] { parole->dire(texte->toPlainText()); };
    connect(boutonDire, &QPushButton::clicked, parole, dire);
    for (const QKeySequence& touches : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                        QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        QShortcut* raccourci = new QShortcut(touches, texte, nullptr, nullptr, Qt::WidgetShortcut);
        connect(raccourci, &QShortcut::activated, parole, dire);
    }
    // While voxcat runs the button says so, and a press there does nothing.
    connect(parole, &MaParole::occupation, boutonDire, [this](bool enCours) {
        boutonDire->setText(enCours ? "Dire…" : "Dire");
        boutonDire->setEnabled(!enCours);
    });

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setGeometry(140, sousLeSon + 160, largeur - 150, 40);
    statut->setWordWrap(true);
    statut->setStyleSheet("color: #a00000");
    connect(parole, &MaParole::statut, statut, &QLabel::setText);

    setFixedSize(largeur, sousLeSon + 210);
    texte->setFocus();
}
