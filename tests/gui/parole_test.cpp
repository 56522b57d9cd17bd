// SPDX-License-Identifier: GPL-3.0-or-later
// "Dire" from the text pane to the sound heard, with the real voxcat and the
// default voice, played into a PulseAudio of the test's own with a null sink.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "moncurseur.h"
#include "monlecteur.h"
#include "serveur_son.h"
#include "voix_essai.h"

namespace {

template <typename T>
T* enfant(QWidget* w) {
    T* t = w->findChild<T*>();
    if (!t) qFatal("no child of that class");
    return t;
}

QPushButton* bouton(QWidget* w, const QString& texte) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == texte) return b;
    return nullptr;
}

QString statut(QWidget* fenetre) { return fenetre->findChild<QLabel*>("statut")->text(); }

// Keys as a keyboard with accents sends them, one character each.
void taper(QWidget* w, const QString& texte) {
    for (QChar c : texte) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Typed into the pane: accents and punctuation that the respeller must cope with.
const QString phrase = QString::fromUtf8("Le chat dort sur le canapé, ça va très bien.");

}  // namespace

class ParoleTest : public QObject {
    Q_OBJECT

    ServeurSon serveur;
    std::unique_ptr<DossierEssai> essai;

    // Writes the phrase into a fresh window's pane and presses Ctrl+Return;
    // returns once voxcat has ended.
    void dire(MaFenetre& fenetre) {
        QPlainTextEdit* texte = enfant<QPlainTextEdit>(&fenetre);
        QTest::mouseClick(texte->viewport(), Qt::LeftButton);  // as the user goes back to it
        texte->clear();
        taper(texte, phrase);
        QTest::keyClick(texte, Qt::Key_Return, Qt::ControlModifier);
        MaParole* parole = enfant<MaParole>(&fenetre);
        QVERIFY(parole->occupee());
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
    }

private slots:
    void initTestCase() {
        QString erreur;
        QVERIFY2(serveur.demarrer(erreur), qPrintable(erreur));
        // Before anything asks Qt Multimedia for a device.
        qputenv("PULSE_SERVER", QFile::encodeName(serveur.adresse()));
        essai = std::make_unique<DossierEssai>();
        disposerVoix();
    }

    void init() {
        for (const char* nom : {"rendu1.wav", "temps/texte.txt", "temps/vocal.txt"}) QFile::remove(nom);
    }

    // The pane has the focus at once; what is typed there is kept, respelled,
    // spoken and heard, the cursor crossing the picture as it plays.
    void direEcritParleEtJoue() {
        MaFenetre fenetre;
        QVERIFY(fenetre.choisirVoix(MaParole::unitesIci));  // the units laid out here
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QPlainTextEdit* texte = enfant<QPlainTextEdit>(&fenetre);
        QCOMPARE(fenetre.focusWidget(), static_cast<QWidget*>(texte));
        MonCurseur* curseur = enfant<MonCurseur>(&fenetre);
        MonLecteur* lecteur = enfant<MaParole>(&fenetre)->lecteur();

        dire(fenetre);
        QCOMPARE(statut(&fenetre), QString());
        QCOMPARE(texte->toPlainText(), phrase);
        QCOMPARE(lireFichier("temps/texte.txt"), phrase.toUtf8());
        const QByteArray vocal = lireFichier("temps/vocal.txt");
        QVERIFY2(enPairesEntieres(vocal), vocal.constData());
        // Nothing but the three files: the temporary copies were renamed.
        QCOMPARE(QDir("temps").entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"texte.txt", "vocal.txt", "voxcat"}));
        const qint64 n = echantillonsAttendus(vocal);
        QCOMPARE(echantillonsDe("rendu1.wav"), n);
        // A 44-letter sentence lasts between one and ten seconds.
        QVERIFY2(n > 44100 && n < 441000, qPrintable(QString::number(n)));

        // Heard: the server takes the samples in real time, so the cursor
        // moves on, drawn where it stands, and goes when the sound ends.
        QTRY_VERIFY(lecteur->joue());
        QTRY_VERIFY(curseur->position() > 0.05);
        const double avant = curseur->position();
        QTRY_VERIFY(curseur->position() > avant + 0.1);
        const QImage image = curseur->grab().toImage();
        const int x = qMin(int(curseur->position() * curseur->width()), curseur->width() - 1);
        QVERIFY(qRed(image.pixel(x, curseur->height() / 2)) > 150);
        QVERIFY(qGreen(image.pixel(x, curseur->height() / 2)) < 100);
        QTRY_VERIFY_WITH_TIMEOUT(!lecteur->joue(), int(n * 1000 / 44100) + 5000);
        QCOMPARE(curseur->position(), -1.0);
        QCOMPARE(statut(&fenetre), QString());

        // The next window finds the text where it was left.
        MaFenetre suivante;
        QCOMPARE(enfant<QPlainTextEdit>(&suivante)->toPlainText(), phrase);
    }

    // A click on the picture plays from there; "Arrêt" stops, "Jouer" starts over.
    void clicArretJouer() {
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        dire(fenetre);
        MonCurseur* curseur = enfant<MonCurseur>(&fenetre);
        MonLecteur* lecteur = enfant<MaParole>(&fenetre)->lecteur();
        QTRY_VERIFY(lecteur->joue());

        QTest::mouseClick(bouton(&fenetre, "Arrêt"), Qt::LeftButton);
        QVERIFY(!lecteur->joue());
        QCOMPARE(curseur->position(), -1.0);

        QSignalSpy places(enfant<MaParole>(&fenetre), &MaParole::avance);
        QTest::mouseClick(curseur, Qt::LeftButton, {}, QPoint(curseur->width() * 3 / 4, 20));
        QVERIFY(lecteur->joue());
        QVERIFY(!places.isEmpty());
        // From the first frame of the column clicked.
        QVERIFY(qAbs(places.first().first().toDouble() - 0.75) < 1e-3);
        QTRY_VERIFY(curseur->position() > 0.8);

        places.clear();
        QTest::mouseClick(bouton(&fenetre, "Jouer"), Qt::LeftButton);
        QVERIFY(lecteur->joue());
        QCOMPARE(places.first().first().toDouble(), 0.0);
        QVERIFY(curseur->position() < 0.5);
        QTest::mouseClick(bouton(&fenetre, "Arrêt"), Qt::LeftButton);
        QVERIFY(!lecteur->joue());
    }

    // voxcat ends with status 1: its message is shown and the sound of the
    // previous run is not played as if it were the new one.
    void uniteManquante() {
        MaFenetre fenetre;
        QVERIFY(fenetre.choisirVoix(MaParole::unitesIci));  // the units laid out here
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        dire(fenetre);
        MonLecteur* lecteur = enfant<MaParole>(&fenetre)->lecteur();
        QTRY_VERIFY(lecteur->joue());
        QTest::mouseClick(bouton(&fenetre, "Arrêt"), Qt::LeftButton);
        const QByteArray ancien = lireFichier("rendu1.wav");

        const QString unite = QString::fromLatin1(lireFichier("temps/vocal.txt").left(2)) + ".dp";
        QVERIFY(QFile::remove(unite));
        QSignalSpy places(enfant<MaParole>(&fenetre), &MaParole::avance);
        dire(fenetre);
        QCOMPARE(statut(&fenetre), "Ce fichier ne va pas " + unite);
        QTest::qWait(300);
        QVERIFY(!lecteur->joue());
        QVERIFY(places.isEmpty());
        QCOMPARE(enfant<MonCurseur>(&fenetre)->position(), -1.0);
        QCOMPARE(lireFichier("rendu1.wav"), ancien);
        QVERIFY(QFile::copy(VOXCAT_SOURCE_DIR "/voix/espeak/" + unite.toLower(), unite));
    }

    // Away from any directory laid out for voxcat, with a voice chosen: a
    // long text is heard from its first sentences while the rest is still
    // being made, nothing is written, and "Jouer" plays it again.
    void direHorsDuDossierDeTravail() {
        DossierEssai ailleurs;
        MaParole parole;
        parole.choisirVoix(VOXCAT_SOURCE_DIR "/voix/espeak");
        QString texte;
        for (int i = 0; i < 40; ++i) texte += phrase + " ";
        bool entendu = false, occupeeQuandEntendu = false;
        connect(&parole, &MaParole::avance, this, [&] {
            if (!entendu) occupeeQuandEntendu = parole.occupee();
            entendu = true;
        });
        QSignalSpy statuts(&parole, &MaParole::statut);
        parole.dire(texte);
        QVERIFY(parole.occupee());
        QTRY_VERIFY_WITH_TIMEOUT(entendu, 30000);
        QVERIFY2(occupeeQuandEntendu, "heard before the whole text was made");
        QTRY_VERIFY_WITH_TIMEOUT(!parole.occupee(), 120000);
        for (const auto& s : statuts) QCOMPARE(s.first().toString(), QString());
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        parole.arreter();
        QVERIFY(!parole.lecteur()->joue());
        parole.jouerDepuis(0.5);
        QVERIFY(parole.lecteur()->joue());
        parole.arreter();
    }

    // While a text is being spoken, the button says so, and neither it,
    // Ctrl+Return nor a direct call starts a second one or touches the files.
    // The result comes back through the event loop: until the test lets it
    // run, the first text is still being spoken.
    void secondDirePendantLaPremiere() {
        MaFenetre fenetre;
        QVERIFY(fenetre.choisirVoix(MaParole::unitesIci));  // the units laid out here
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        MaParole* parole = enfant<MaParole>(&fenetre);
        QSignalSpy occupation(parole, &MaParole::occupation);
        QPlainTextEdit* texte = enfant<QPlainTextEdit>(&fenetre);
        texte->clear();
        QTest::keyClicks(texte, "bonjour");
        QPushButton* dire = bouton(&fenetre, "Dire");
        QTest::mouseClick(dire, Qt::LeftButton);

        QVERIFY(parole->occupee());
        QCOMPARE(dire->text(), QString("Dire…"));
        QVERIFY(!dire->isEnabled());
        QTest::keyClicks(texte, " encore");
        QTest::keyClick(texte, Qt::Key_Return, Qt::ControlModifier);
        QTest::mouseClick(dire, Qt::LeftButton);
        parole->dire("autre chose");
        QCOMPARE(lireFichier("temps/texte.txt"), QByteArray("bonjour"));

        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        QCOMPARE(dire->text(), QString("&Dire"));
        QVERIFY(dire->isEnabled());
        QCOMPARE(occupation.size(), 2);
        QCOMPARE(lireFichier("temps/texte.txt"), QByteArray("bonjour"));
        const QByteArray vocal = lireFichier("temps/vocal.txt");
        // One word: neither "bonjour encore" nor "autre chose".
        QVERIFY2(!vocal.trimmed().contains(' '), vocal.constData());
        QCOMPARE(echantillonsDe("rendu1.wav"), echantillonsAttendus(vocal));
    }
};

QTEST_MAIN(ParoleTest)
#include "parole_test.moc"
