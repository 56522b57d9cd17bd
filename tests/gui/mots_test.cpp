// SPDX-License-Identifier: GPL-3.0-or-later
// The word being heard lit in the text pane: the words of the speech placed
// in the text typed, then a real "Dire" played into a PulseAudio of the
// test's own, the pane's highlight following the sound.
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "monlecteur.h"
#include "serveur_son.h"

class MotsTest : public QObject {
    Q_OBJECT

    ServeurSon serveur;

private slots:
    void initTestCase() {
        QString erreur;
        QVERIFY2(serveur.demarrer(erreur), qPrintable(erreur));
        qputenv("PULSE_SERVER", QFile::encodeName(serveur.adresse()));
    }

    // Each word said placed on the text's word it stands for.
    void placerLesMots_data() {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("dits");
        QTest::addColumn<QStringList>("lus");  // the text under each word said, in order
        QTest::newRow("one to one, case and accents aside")
            << QString::fromUtf8("Le Chat dort, ça va.") << QStringList{"le", "chat", "dort", "ça", "va"}
            << QStringList{"Le", "Chat", "dort", "ça", "va"};
        QTest::newRow("apostrophes and hyphens inside a word")
            << QString::fromUtf8("L'heure est-elle passée ? aujourd’hui")
            << QStringList{"l'heure", "est-elle", "passée", "aujourd’hui"}
            << QStringList{"L'heure", "est-elle", "passée", "aujourd’hui"};
        QTest::newRow("a number said in words, three words for one")
            << QString("Il paie 12 euros vers 14h30 ce soir.")
            << QStringList{"il", "paie", "douze", "euros", "vers", "quatorze", "heures", "trente", "ce", "soir"}
            << QStringList{"Il", "paie", "12", "euros", "vers", "14h30", "14h30", "14h30", "ce", "soir"};
        QTest::newRow("an abbreviation said whole") << QString("M. Durand arrive.")
                                                    << QStringList{"monsieur", "durand", "arrive"}
                                                    << QStringList{"M", "Durand", "arrive"};
        QTest::newRow("a piece said whole, its first word to its last")
            << QString("Le chat dort.") << QStringList{"le chat dort"} << QStringList{"Le chat dort"};
        QTest::newRow("more words said than written: the last ones go nowhere")
            << QString("Oui") << QStringList{"oui", "non", "peut"} << QStringList{"Oui"};
        QTest::newRow("no text (a word tried for the lexicon)") << QString() << QStringList{"chat"} << QStringList{};
    }
    void placerLesMots() {
        QFETCH(QString, texte);
        QFETCH(QStringList, dits);
        QFETCH(QStringList, lus);
        SuiviMots suivi;
        suivi.commencer(texte);
        for (int k = 0; k < dits.size(); ++k) suivi.ajouter(1000 * k, 1000 * k + 800, dits[k]);
        QStringList vus;
        for (int k = 0; k < dits.size(); ++k) {
            const QPair<int, int> m = suivi.a(1000 * k + 400);
            if (m.second > 0) vus << texte.mid(m.first, m.second);
        }
        QCOMPARE(vus, lus);
    }

    // Between words, before the first and after the last: none.
    void entreLesMots() {
        SuiviMots suivi;
        suivi.commencer("un deux");
        QVERIFY(suivi.vide());
        suivi.ajouter(100, 200, "un");
        suivi.ajouter(300, 400, "deux");
        const QList<QPair<qint64, QPair<int, int>>> cas = {
            {0, {0, 0}},   {99, {0, 0}},  {100, {0, 2}}, {199, {0, 2}}, {200, {0, 0}},
            {300, {3, 4}}, {399, {3, 4}}, {400, {0, 0}}, {1 << 20, {0, 0}},
        };
        for (const auto& c : cas) QCOMPARE(suivi.a(c.first), c.second);
        suivi.commencer("autre");
        QVERIFY(suivi.vide());
    }

    // "Dire" in the window: while the sound plays, the pane lights the words
    // of the text one after the other, as they are heard; nothing once it ends.
    void lePanneauSuitLeSon() {
        DossierEssai essai;
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        auto* texte = fenetre.findChild<QPlainTextEdit*>();
        auto* parole = fenetre.findChild<MaParole*>();
        QVERIFY(texte && parole);
        parole->choisirVoix(VOXCAT_SOURCE_DIR "/voix/espeak");
        const QString phrase = QString::fromUtf8("Le chat dort sur le canapé depuis 2 heures.");
        texte->setPlainText(phrase);
        QStringList lus;
        connect(parole, &MaParole::motEntendu, this, [&](int, int longueur) {
            const auto choix = texte->extraSelections();
            QCOMPARE(choix.size(), longueur > 0 ? 1 : 0);
            // A word is lit at every step of the sound within it: once here.
            if (longueur > 0 && (lus.isEmpty() || lus.back() != choix.first().cursor.selectedText()))
                lus << choix.first().cursor.selectedText();
        });
        parole->dire(phrase);
        QTRY_VERIFY_WITH_TIMEOUT(parole->lecteur()->joue(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!parole->lecteur()->joue(), 30000);
        QTRY_VERIFY(!parole->occupee());
        // In their order, each one whole; the device takes the sound a little
        // ahead of what is heard, so a short first or last word may go unlit.
        const QStringList mots{"Le", "chat", "dort", "sur", "le", QString::fromUtf8("canapé"), "depuis", "2", "heures"};
        int suivant = 0;
        for (const QString& lu : lus) {
            const int k = mots.indexOf(lu, suivant);
            QVERIFY2(k >= 0, qPrintable(lus.join('|')));
            suivant = k + 1;
        }
        QVERIFY2(lus.size() >= 7, qPrintable(lus.join('|')));
        QVERIFY(texte->extraSelections().isEmpty());

        // The text changed since: its words are no longer those heard.
        QTest::mouseClick(texte->viewport(), Qt::LeftButton);
        QTest::keyClick(texte, Qt::Key_End);
        QTest::keyClicks(texte, " Fin");
        lus.clear();
        parole->jouerDepuis(0);
        QTRY_VERIFY(parole->lecteur()->joue());
        QTest::qWait(500);
        parole->arreter();
        QVERIFY(lus.isEmpty());
        QVERIFY(texte->extraSelections().isEmpty());
    }
};

QTEST_MAIN(MotsTest)
#include "mots_test.moc"
