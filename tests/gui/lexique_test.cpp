// SPDX-License-Identifier: GPL-3.0-or-later
// The pronunciation window: the word under the text's cursor, heard as the
// entry would say it with nothing written, saved to the user's lexicon, and
// said so by the next "Dire"; a lexicon that is no regular file refused.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "monlecteur.h"
#include "monlexique.h"
#include "voix_essai.h"

namespace {

QPushButton* bouton(QWidget* w, const QString& texte) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&') == texte) return b;
    return nullptr;
}

QString statut(QWidget* w) { return w->findChild<QLabel*>("statut")->text(); }

}  // namespace

class LexiqueTest : public QObject {
    Q_OBJECT

    QTemporaryDir vide;
    std::unique_ptr<DossierEssai> essai;

    // "Dire" on the pane's text, the respelling it leaves for Lecture.
    QByteArray respelling(MaFenetre& fenetre, const QString& texte) {
        fenetre.findChild<QPlainTextEdit*>("texte")->setPlainText(texte);
        QTest::mouseClick(bouton(&fenetre, "Dire"), Qt::LeftButton);
        MaParole* parole = fenetre.findChild<MaParole*>();
        QElapsedTimer montre;
        montre.start();
        while (parole->occupee() && montre.elapsed() < 30000) QTest::qWait(10);
        return parole->occupee() ? QByteArray("<toujours occupée>") : lireFichier("temps/vocal.txt");
    }

private slots:
    void initTestCase() {
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + vide.filePath("personne")));
        essai = std::make_unique<DossierEssai>();
        disposerVoix();
    }

    void ecouterPuisEnregistrer() {
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // Through the units laid out here: quick, and the respelling is what counts.
        QVERIFY(fenetre.choisirVoix(MaParole::unitesIci));
        const QByteArray attendu = respelling(fenetre, "Nous partons pour gue chetad demain.");
        const QString texte = "Nous partons pour Gstaad demain.";
        const QByteArray sans = respelling(fenetre, texte);
        QVERIFY(sans != attendu);

        // The word under the cursor.
        QPlainTextEdit* pane = fenetre.findChild<QPlainTextEdit*>("texte");
        QTextCursor c = pane->textCursor();
        c.setPosition(texte.indexOf("Gstaad") + 2);
        pane->setTextCursor(c);
        QTest::mouseClick(bouton(&fenetre, "Prononciation…"), Qt::LeftButton);
        MonLexique* lexique = fenetre.findChild<MonLexique*>();
        QVERIFY(lexique && lexique->isWindow() && lexique->isVisible());
        QCOMPARE(lexique->findChild<QLineEdit*>("mot")->text(), QString("Gstaad"));

        // Heard: said, and nothing of the pane's files or sound touched.
        lexique->findChild<QLineEdit*>("prononciation")->setText("gue chetad");
        const QByteArray son = lireFichier("rendu1.wav"), garde = lireFichier("temps/texte.txt");
        MaParole* parole = fenetre.findChild<MaParole*>();
        QTest::mouseClick(bouton(lexique, "Écouter"), Qt::LeftButton);
        QVERIFY(parole->occupee());
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        QVERIFY(parole->lecteur()->charge());
        QCOMPARE(lireFichier("rendu1.wav"), son);
        QCOMPARE(lireFichier("temps/texte.txt"), garde);
        QCOMPARE(lireFichier("temps/vocal.txt"), sans);
        QVERIFY(!QFile::exists(lexique->lexique()));

        // Saved: one line appended to the user's lexicon, which the next "Dire" reads.
        QTest::mouseClick(bouton(lexique, "Enregistrer"), Qt::LeftButton);
        QCOMPARE(lexique->lexique(), essai->chemin("config/voxcat/lexique.txt"));
        QCOMPARE(lireFichier(lexique->lexique()), QByteArray("Gstaad\tgue chetad\n"));
        QVERIFY2(statut(lexique).contains("enregistré dans"), qPrintable(statut(lexique)));
        QCOMPARE(respelling(fenetre, texte), attendu);

        // Nothing to say it with, or a lexicon that is a FIFO: told, nothing waits.
        lexique->findChild<QLineEdit*>("prononciation")->clear();
        QTest::mouseClick(bouton(lexique, "Enregistrer"), Qt::LeftButton);
        QCOMPARE(statut(lexique), QString("Il faut un mot et sa prononciation, sans tabulation"));
        QVERIFY(QFile::remove(lexique->lexique()));
        QCOMPARE(mkfifo(QFile::encodeName(lexique->lexique()).constData(), 0644), 0);
        lexique->findChild<QLineEdit*>("prononciation")->setText("gue chetad");
        QTest::mouseClick(bouton(lexique, "Enregistrer"), Qt::LeftButton);
        QVERIFY2(statut(lexique).startsWith("Ce fichier ne va pas " + lexique->lexique() + ": "), qPrintable(statut(lexique)));
        QVERIFY(QFile::remove(lexique->lexique()));

        // A line of the lexicon that breaks the rules: passed over, and said.
        essai->ecrire("config/voxcat/lexique.txt", "Gstaad sans tabulation\n");
        respelling(fenetre, texte);
        QVERIFY2(statut(&fenetre).startsWith("Lignes du lexique passées : " + lexique->lexique() + ":1"),
                 qPrintable(statut(&fenetre)));
    }
};

QTEST_MAIN(LexiqueTest)
#include "lexique_test.moc"
