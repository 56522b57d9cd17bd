// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's classes as other code sees them: meta-objects, the voice
// panel's buttons, the main window's arrangement, the commands of every slot.
#include <QApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QtTest>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "mavoix.h"
#include "monmix.h"
#include "vocale.h"

namespace {

// The class's own methods, as "signature" with their kind and access.
struct Methode {
    QByteArray signature;
    QMetaMethod::MethodType genre;
    QMetaMethod::Access acces;
    // A QMetaType id, so that it can be compared with QMetaType::Void.
    int typeRetour;
    int parametres;
};

QList<Methode> methodesPropres(const QMetaObject& mo) {
    QList<Methode> l;
    // Methods below methodOffset() come from the base classes, QWidget's and QObject's slots and
    // signals among them. Starting there leaves just what the class itself declares, in the
    // meta-object's order.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        l.append({m.methodSignature(), m.methodType(), m.access(), m.returnType(),
                  m.parameterCount()});
    }
    return l;
}

// Counts include what is inherited and offsets are where the class's own entries begin, so equal
// numbers mean that the class adds none. Constructors are not inherited, hence the plain 0.
void verifierRienDePlus(const QMetaObject& mo) {
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    QCOMPARE(mo.enumeratorCount(), mo.enumeratorOffset());
    QCOMPARE(mo.classInfoCount(), mo.classInfoOffset());
    QCOMPARE(mo.constructorCount(), 0);
}

// The order counts as well as the names: moc numbers slots as they are declared, so moving one in
// the header fails here. The sizes are compared first because the loop indexes both lists by the
// same i. A failed QCOMPARE returns from this helper alone, and the calling test goes on to its
// next line.
void verifierSlotsPublics(const QMetaObject& mo, const QList<QByteArray>& attendus) {
    const QList<Methode> l = methodesPropres(mo);
    QCOMPARE(l.size(), attendus.size());
    for (int i = 0; i < l.size(); ++i) {
        QCOMPARE(l[i].signature, attendus[i]);
        QCOMPARE(l[i].genre, QMetaMethod::Slot);
        QCOMPARE(l[i].acces, QMetaMethod::Public);
        QCOMPARE(l[i].typeRetour, int(QMetaType::Void));
        QCOMPARE(l[i].parametres, 0);
    }
}

// Children come in the order they were created, which the tests below use to pick buttons by
// index. Buttons inside nested panels are left out.
QList<QPushButton*> boutons(QWidget* w) {
    return w->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QPushButton* boutonNomme(QWidget* w, const QString& texte) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == texte) return b;
    return nullptr;
}

}  // namespace

class ClassesTest : public QObject {
    Q_OBJECT

private slots:
    void metaObjetMonMix() {
        const QMetaObject& mo = MonMix::staticMetaObject;
        QCOMPARE(QByteArray(mo.className()), QByteArray("MonMix"));
        QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);
        QList<QByteArray> attendus{"ouvrirMaFenetre()"};
        for (int n = 1; n <= 16; ++n) attendus << "ouvrirCompose" + QByteArray::number(n) + "()";
        for (int n = 1; n <= 16; ++n) attendus << "ouvrirMix" + QByteArray::number(n) + "()";
        verifierSlotsPublics(mo, attendus);
        // Index 0 is ouvrirMaFenetre, 1 to 16 are the ouvrirCompose slots and 17 to 32 the
        // ouvrirMix ones, so 32 is the last of 33.
        QCOMPARE(mo.method(mo.methodOffset() + 32).methodSignature(), QByteArray("ouvrirMix16()"));
        verifierRienDePlus(mo);
    }

    void metaObjetVocale() {
        const QMetaObject& mo = vocale::staticMetaObject;
        QCOMPARE(QByteArray(mo.className()), QByteArray("vocale"));
        QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);
        // The class declares no signal, slot or invokable method of its own.
        QCOMPARE(mo.methodCount(), mo.methodOffset());
        verifierRienDePlus(mo);
    }

    void metaObjetMaVoix() {
        const QMetaObject& mo = MaVoix::staticMetaObject;
        QCOMPARE(QByteArray(mo.className()), QByteArray("MaVoix"));
        QCOMPARE(mo.superClass(), &QWidget::staticMetaObject);
        verifierSlotsPublics(mo, {"ouvrirCompose1()", "ouvrirLit1()"});
        verifierRienDePlus(mo);
    }

    void boutonsDeMaVoix() {
        struct Attendu {
            const char* texte;
            int points;
            QRect place;
            // QRect's right() and bottom() are inclusive: a button at x = 150, 80 wide, ends at
            // column 150 + 80 - 1 = 229.
            int droite, bas;  // the last pixel column and row the button covers
        };
        const Attendu table[] = {
            {"ON OFF", 10, QRect(150, 2, 80, 20), 229, 21},
            {"Ecriture", 14, QRect(80, 50, 90, 50), 169, 99},
            {"Lecture", 14, QRect(80, 150, 90, 50), 169, 199},
        };
        MaVoix voix;
        QVERIFY(voix.windowTitle().isEmpty());
        QVERIFY(voix.layout() == nullptr);
        QVERIFY(voix.parentWidget() == nullptr);
        const QList<QPushButton*> l = boutons(&voix);
        QCOMPARE(l.size(), 3);  // in the order of creation
        for (int i = 0; i < 3; ++i) {
            QPushButton* b = l[i];
            QCOMPARE(b->text(), QString(table[i].texte));
            // QFont gives back the family that was asked for, not the one found, so this holds on
            // a machine without that font.
            QCOMPARE(b->font().family(), QString("Comic Sans MS"));
            QCOMPARE(b->font().pointSize(), table[i].points);
            QCOMPARE(b->font().weight(), int(QFont::Normal));
            QVERIFY(!b->font().italic());
            QCOMPARE(b->geometry(), table[i].place);
            QCOMPARE(b->geometry().right(), table[i].droite);
            QCOMPARE(b->geometry().bottom(), table[i].bas);
            // 230 x 200 is the room the main window gives this panel, checked in
            // agencementDeMaFenetre. The first button reaches its last column, 229, and the third
            // its last row, 199.
            QVERIFY(QRect(0, 0, 230, 200).contains(b->geometry()));
            QVERIFY(!b->isCheckable());
            for (int j = 0; j < i; ++j) QVERIFY(!b->geometry().intersects(l[j]->geometry()));
        }
    }

    // Tab walks the buttons in the order they were made.
    void ordreDeTabulation() {
        MaVoix voix;
        voix.show();
        QApplication::setActiveWindow(&voix);
        // Keyboard focus goes to the active window, so the Tab presses mean nothing until this one
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(&voix));
        const QList<QPushButton*> l = boutons(&voix);
        l[0]->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(l[0]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(l[1]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(l[2]));
    }

    void agencementDeMaFenetre() {
        DossierEssai essai;
        MaFenetre fenetre;
        QCOMPARE(fenetre.windowTitle(), QString("pupitre"));
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));

        MaVoix* voix = fenetre.findChild<MaVoix*>();
        QVERIFY(voix);
        QCOMPARE(voix->parentWidget(), static_cast<QWidget*>(&fenetre));
        QCOMPARE(voix->geometry(), QRect(0, 0, 230, 200));
        QVERIFY(voix->isVisible());

        vocale* son = fenetre.findChild<vocale*>();
        QVERIFY(son);
        QVERIFY(son->isVisible());
        QVERIFY(!son->geometry().intersects(voix->geometry()));
        QVERIFY(fenetre.rect().contains(son->geometry()));

        // The mix panel is a window of its own, opened by the "Mix" button,
        // and it brings the main window back.
        MonMix* mix = fenetre.findChild<MonMix*>();
        QVERIFY(mix);
        // The panel is a child of the main window, so findChild reaches it, yet it is shown as a
        // separate window.
        QVERIFY(mix->isWindow());
        QVERIFY(!mix->isVisible());
        QPushButton* boutonMix = boutonNomme(&fenetre, "Mix");
        // The mix panel is a child as well and has a "Mix" button in every row, so the text alone
        // does not tell which button was found; its parent does.
        QVERIFY(boutonMix && boutonMix->parentWidget() == &fenetre);
        QTest::mouseClick(boutonMix, Qt::LeftButton);
        QVERIFY(mix->isVisible());

        // Hidden first, so that being visible after the click can only come from the panel's
        // "pupitre" button.
        fenetre.hide();
        QTest::mouseClick(boutonNomme(mix, "pupitre"), Qt::LeftButton);
        QVERIFY(fenetre.isVisible());
    }

    // Every row of the mix panel, and the voice panel's "Ecriture", hand their
    // own fixed command line to the shell: stand-ins for voxcat and xdg-open
    // write down what they were given.
    void commandesDesBoutons() {
        DossierEssai essai;
        essai.ecrireTemoin("temps/voxcat", "voxcat");
        essai.ecrireTemoin("bin/xdg-open", "xdg-open");
        const QByteArray chemin = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(essai.chemin("bin")) + ":" + chemin);

        MaVoix voix;
        // Index 1 is "Ecriture", the second button created, as boutonsDeMaVoix checks.
        QTest::mouseClick(boutons(&voix)[1], Qt::LeftButton);
        QCOMPARE(essai.journal(), QStringList{"xdg-open temps/vocal.txt"});
        // Cleared so that the comparison after the loop sees only the mix panel's commands.
        QFile::remove("journal");

        MonMix mix;
        QList<QPushButton*> ecritures, mixages;
        // Buttons are sorted by text while their creation order is kept, so entry n - 1 of either
        // list is taken as row n. The two counts are checked before the loop indexes them.
        for (QPushButton* b : boutons(&mix)) {
            if (b->text() == "Ecriture") ecritures << b;
            if (b->text() == "Mix") mixages << b;
        }
        QCOMPARE(ecritures.size(), 16);
        QCOMPARE(mixages.size(), 16);
        QStringList attendu;
        for (int n = 1; n <= 16; ++n) {
            // The first row's text has no number: row 1 uses temps/vocal.txt, row 2
            // temps/vocal2.txt, and so on to temps/vocal16.txt.
            const QString texte =
                n == 1 ? QString("temps/vocal.txt") : QString("temps/vocal%1.txt").arg(n);
            QTest::mouseClick(ecritures[n - 1], Qt::LeftButton);
            QTest::mouseClick(mixages[n - 1], Qt::LeftButton);
            // Three lines a row, 48 in all: the first from "Ecriture", the other two from "Mix",
            // which renders the text and then opens the result. The journal must hold them in this
            // order.
            attendu << "xdg-open " + texte << "voxcat " + texte << "xdg-open rendu1.wav";
        }
        QCOMPARE(essai.journal(), attendu);

        // voxcat failing (a unit missing) leaves the previous rendu1.wav: it
        // is not handed to the player as if it were new.
        QFile::remove("journal");
        essai.ecrire("temps/voxcat", "#!/bin/sh\necho \"voxcat $*\" >> journal\n"
                                     "echo 'Ce fichier ne va pas xy.dp'\nexit 1\n");
        QTest::mouseClick(mixages[2], Qt::LeftButton);
        // Index 2 is row 3, hence vocal3.txt. A single line shows that nothing was opened after
        // voxcat returned 1.
        QCOMPARE(essai.journal(), QStringList{"voxcat temps/vocal3.txt"});
        qputenv("PATH", chemin);
    }
};

// Supplies a main() that creates the QApplication, without which no widget can be built, and then
// runs the private slots as tests in the order they are declared.
QTEST_MAIN(ClassesTest)
#include "classes_test.moc"
