// SPDX-License-Identifier: GPL-3.0-or-later
// No sound server at all: "Dire" still keeps, respells and speaks the text,
// the window says that nothing can be heard, and everything else still works;
// the recording window says there is no input and records nothing.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "maseance.h"
#include "monenregistreur.h"
#include "monlecteur.h"
#include "voix_essai.h"

namespace {

QPushButton* bouton(QWidget* w, const QString& texte) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == texte) return b;
    return nullptr;
}

QString statut(QWidget* fenetre) { return fenetre->findChild<QLabel*>("statut")->text(); }
QString legende(QWidget* fenetre) { return fenetre->findChild<QLabel*>("legende")->text(); }

const QString sansSortie = "Pas de sortie son : le son reste dans rendu1.wav";

}  // namespace

class SansSonTest : public QObject {
    Q_OBJECT

    QTemporaryDir vide;
    std::unique_ptr<DossierEssai> essai;

private slots:
    void initTestCase() {
        // A server address where nothing listens: no fallback to a desktop
        // session's server, and no server started on demand.
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + vide.filePath("personne")));
        essai = std::make_unique<DossierEssai>();
        disposerVoix();
    }

    void noticeEtLeResteMarche() {
        MaFenetre fenetre;
        QVERIFY(fenetre.choisirVoix(MaParole::unitesIci));  // the units laid out here
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        MaParole* parole = fenetre.findChild<MaParole*>();
        QPlainTextEdit* texte = fenetre.findChild<QPlainTextEdit*>();

        QTest::keyClicks(texte, "bonjour tout le monde");
        QTest::keyClick(texte, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        QCOMPARE(statut(&fenetre), sansSortie);
        QVERIFY(!parole->lecteur()->joue());
        QCOMPARE(lireFichier("temps/texte.txt"), QByteArray("bonjour tout le monde"));
        const QByteArray vocal = lireFichier("temps/vocal.txt");
        QVERIFY(enPairesEntieres(vocal));
        const qint64 n = echantillonsAttendus(vocal);
        QCOMPARE(echantillonsDe("rendu1.wav"), n);
        QTRY_VERIFY(legende(&fenetre).endsWith(QString(" %1 échantillons").arg(n)));

        // "Jouer" and a click on the picture say the same, and nothing breaks.
        QTest::mouseClick(bouton(&fenetre, "Jouer"), Qt::LeftButton);
        QCOMPARE(statut(&fenetre), sansSortie);

        // The window keeps working: a new text is spoken and drawn, "Lecture"
        // runs voxcat as before.
        texte->clear();
        QTest::keyClicks(texte, "le chat");
        QTest::mouseClick(bouton(&fenetre, "Dire"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        const qint64 m = echantillonsAttendus(lireFichier("temps/vocal.txt"));
        QVERIFY(m != n);
        QCOMPARE(echantillonsDe("rendu1.wav"), m);
        QTRY_VERIFY(legende(&fenetre).endsWith(QString(" %1 échantillons").arg(m)));
        QVERIFY(QFile::remove("rendu1.wav"));
        QTest::mouseClick(bouton(&fenetre, "Lecture"), Qt::LeftButton);
        QCOMPARE(echantillonsDe("rendu1.wav"), m);
    }

    void pasDEntree() {
        const QString dossier = QDir::current().filePath("prises");
        MonEnregistreur fenetre({VOXCAT_SOURCE_DIR "/voix/lecture.txt", dossier, "true", {}, "voix"});
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
        QTRY_VERIFY(fenetre.seance()->nombre() > 0);  // the folder is read off the GUI thread
        QTest::keyClick(&fenetre, Qt::Key_Space);
        QCOMPARE(statut(&fenetre), QString("Pas d'entrée son : branchez un micro"));
        QVERIFY(!fenetre.seance()->enregistre());
        QCOMPARE(bouton(&fenetre, "Enregistrer (Espace)") != nullptr, true);
        QTest::keyClick(&fenetre, Qt::Key_Return);
        QCOMPARE(fenetre.seance()->position(), 1);
        QCOMPARE(QDir(dossier).entryList(QDir::Files), QStringList{"lecture.txt"});
    }
};

QTEST_MAIN(SansSonTest)
#include "sans_son_test.moc"
