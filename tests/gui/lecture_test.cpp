// SPDX-License-Identifier: GPL-3.0-or-later
// The voice panel at work in a working directory: "Lecture" runs the real
// voxcat and the sound appears in the window; "ON OFF" ends the event loop.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <sndfile.h>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "mavoix.h"
#include "monmix.h"

namespace {

// Two units of a few pair codes: "ab" moves to level code 200 in 10 samples
// then to 60 in 20; the space rests for 5.
const QByteArray uniteAb("\xC8\x0A\x3C\x14", 4);
const QByteArray uniteEspace("\x80\x05", 2);

void preparer(const DossierEssai& essai, const QByteArray& texte) {
    QVERIFY(QDir().mkpath("temps"));
    QVERIFY(QFile::copy(VOXCAT_BIN, "temps/voxcat"));
    essai.ecrire("temps/vocal.txt", texte);
    essai.ecrire("ab.dp", uniteAb);
    essai.ecrire(" .dp", uniteEspace);
}

QPushButton* bouton(QWidget* w, const QString& texte) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == texte) return b;
    return nullptr;
}

QString legende(QWidget* fenetre) {
    QLabel* l = fenetre->findChild<QLabel*>("legende");
    return l ? l->text() : QString();
}

}  // namespace

class LectureTest : public QObject {
    Q_OBJECT

private slots:
    void lectureRendLeSon() {
        DossierEssai essai;
        preparer(essai, "ab ab");
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QCOMPARE(legende(&fenetre), QString("Pas encore de rendu1.wav"));

        QTest::mouseClick(bouton(&fenetre, "Lecture"), Qt::LeftButton);

        // The call has waited for voxcat: the file is complete. The preamble
        // rests 2 samples, then 30 + 5 + 30.
        SF_INFO info{};
        SNDFILE* f = sf_open("rendu1.wav", SFM_READ, &info);
        QVERIFY2(f, sf_strerror(nullptr));
        QCOMPARE(info.frames, sf_count_t(67));
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.samplerate, 44100);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        short debut[2];
        QCOMPARE(sf_readf_short(f, debut, 2), sf_count_t(2));
        // The rest level 32768 is heard as 0x8000 ^ 0x8080.
        QCOMPARE(int(debut[0]), 0x0080);
        QCOMPARE(int(debut[1]), 0x0080);
        sf_close(f);

        // 67 / 44100 s = 1.52 ms
        QTRY_COMPARE(legende(&fenetre), QString("rendu1.wav : 0.002 s, 67 échantillons"));
        QLabel* image = fenetre.findChild<QLabel*>("image");
        QVERIFY(image && !image->pixmap(Qt::ReturnByValue).isNull());

        // A second run over the same file: the view follows.
        essai.ecrire("temps/vocal.txt", "ab");
        QTest::mouseClick(bouton(&fenetre, "Lecture"), Qt::LeftButton);
        QTRY_COMPARE(legende(&fenetre), QString("rendu1.wav : 0.001 s, 32 échantillons"));
    }

    // Started where there is no "temps", the click changes nothing and the
    // window still answers: "ON OFF" then quits with 0, the mix panel open.
    void lectureSansTempsPuisOnOff() {
        DossierEssai essai;
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QPushButton* lecture = bouton(&fenetre, "Lecture");
        QTest::mouseClick(lecture, Qt::LeftButton);
        QTest::qWait(300);  // let any refresh of the view happen
        QVERIFY(!QFile::exists("rendu1.wav"));
        QCOMPARE(legende(&fenetre), QString("Pas encore de rendu1.wav"));
        QVERIFY(lecture->isEnabled());
        QVERIFY(fenetre.isVisible());

        QTest::mouseClick(bouton(&fenetre, "Mix"), Qt::LeftButton);
        QVERIFY(fenetre.findChild<MonMix*>()->isVisible());
        QTimer::singleShot(0, [&] { QTest::mouseClick(bouton(&fenetre, "ON OFF"), Qt::LeftButton); });
        QCOMPARE(QApplication::exec(), 0);
    }

    // Not a toggle: every click quits.
    void onOffQuitteAChaqueFois() {
        DossierEssai essai;
        MaVoix voix;
        voix.show();
        QPushButton* onOff = bouton(&voix, "ON OFF");
        QVERIFY(!onOff->isCheckable());
        for (int fois = 0; fois < 2; ++fois) {
            QTimer::singleShot(0, [&] { QTest::mouseClick(onOff, Qt::LeftButton); });
            QCOMPARE(QApplication::exec(), 0);
        }
    }
};

QTEST_MAIN(LectureTest)
#include "lecture_test.moc"
