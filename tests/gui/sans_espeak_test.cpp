// SPDX-License-Identifier: GPL-3.0-or-later
// libespeak-ng cannot start (its data is missing): "Dire" keeps the text, shows
// the respeller's reason in the status line, and neither rewrites
// temps/vocal.txt nor rendu1.wav.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "dossier_essai.h"
#include "epeler.h"
#include "mafenetre.h"
#include "maparole.h"

class SansEspeakTest : public QObject {
    Q_OBJECT

    QTemporaryDir donneesVides;

private slots:
    void raisonDansLaLigneDEtat() {
        // Read once, at the respeller's first call: an empty data directory.
        qputenv("ESPEAK_DATA_PATH", QFile::encodeName(donneesVides.path()));
        DossierEssai essai;
        essai.ecrireTemoin("temps/voxcat", "voxcat");
        essai.ecrire("temps/vocal.txt", "ab ab");

        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QPlainTextEdit* texte = fenetre.findChild<QPlainTextEdit*>();
        QTest::keyClicks(texte, "bonjour");
        QTest::keyClick(texte, Qt::Key_Return, Qt::ControlModifier);

        std::string paires, raison;
        QVERIFY(!voxcat::epeler("bonjour", paires, raison));
        QVERIFY(!raison.empty());
        QTRY_VERIFY(!fenetre.findChild<MaParole*>()->occupee());
        QCOMPARE(fenetre.findChild<QLabel*>("statut")->text(), QString::fromStdString(raison));
        QVERIFY(essai.journal().isEmpty());
        QVERIFY(!QFile::exists("rendu1.wav"));
        QFile garde("temps/texte.txt");
        QVERIFY(garde.open(QIODevice::ReadOnly));
        QCOMPARE(garde.readAll(), QByteArray("bonjour"));
        QFile vocal("temps/vocal.txt");
        QVERIFY(vocal.open(QIODevice::ReadOnly));
        QCOMPARE(vocal.readAll(), QByteArray("ab ab"));
    }
};

QTEST_MAIN(SansEspeakTest)
#include "sans_espeak_test.moc"
