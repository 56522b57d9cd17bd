// SPDX-License-Identifier: GPL-3.0-or-later
// FIFOs where pupitre reads its files: the takes folder's script copy, a take,
// the text kept, the sound; each refused at once, never waited on, the window
// answering all along.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "maseance.h"
#include "monenregistreur.h"

namespace {

QString statut(QWidget* fenetre) { return fenetre->findChild<QLabel*>("statut")->text(); }

// Whoever waits on a FIFO in open() is freed after a few seconds, by a writer
// that opens it and goes: the test then fails instead of hanging.
class Garde {
public:
    explicit Garde(const QByteArray& fifo) : chemin(fifo) {
        fil = std::thread([this] {
            for (int n = 0; n < 50 && !fini; ++n) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (fini) return;
            const int fd = ::open(chemin.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                libere = true;
                ::close(fd);
            }
        });
    }
    ~Garde() {
        fini = true;
        fil.join();
    }
    bool aDuLiberer() const { return libere; }

private:
    QByteArray chemin;
    std::atomic<bool> fini{false}, libere{false};
    std::thread fil;
};

void fifo(const QString& nom) { QCOMPARE(mkfifo(QFile::encodeName(nom).constData(), 0644), 0); }

}  // namespace

class FifoTest : public QObject {
    Q_OBJECT

    QTemporaryDir vide;
    std::unique_ptr<DossierEssai> essai;

private slots:
    void initTestCase() {
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + vide.filePath("personne")));
        essai = std::make_unique<DossierEssai>();
        essai->ecrire("lecture.txt", "Bonjour à tous.\nIl fait beau.\n");
    }

    // "Enregistrer ma voix…" on a folder whose lecture.txt is a FIFO: the
    // window opens, says why, and goes on answering; a script given as a
    // FIFO the same.
    void scriptEnFifo() {
        QVERIFY(QDir().mkpath(essai->chemin("prises")));
        fifo(essai->chemin("prises/lecture.txt"));
        fifo(essai->chemin("script.fifo"));
        struct Cas {
            QString script, dossier, fifo;
        };
        const Cas table[] = {
            {essai->chemin("lecture.txt"), essai->chemin("prises"), essai->chemin("prises/lecture.txt")},
            {essai->chemin("script.fifo"), essai->chemin("neuf"), essai->chemin("script.fifo")},
        };
        for (const Cas& c : table) {
            Garde garde(QFile::encodeName(c.fifo));
            MonEnregistreur fenetre({c.script, c.dossier, "true", {}, essai->chemin("voix")});
            fenetre.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
            QTRY_VERIFY(!fenetre.seance()->enOuverture());
            QVERIFY2(!garde.aDuLiberer(), "the window waited on the FIFO");
            QCOMPARE(statut(&fenetre), "Ce fichier ne va pas " + c.fifo + ": pas un fichier ordinaire");
            QCOMPARE(fenetre.seance()->nombre(), 0);
            // Nothing to record, and the window still answers.
            QTest::keyClick(&fenetre, Qt::Key_Space);
            QVERIFY(!fenetre.seance()->enregistre());
        }
    }

    // A take left out that is a FIFO: "Écouter" says there is none to hear.
    void priseEnFifo() {
        MonEnregistreur fenetre({essai->chemin("lecture.txt"), essai->chemin("prises2"), "true", {}, essai->chemin("voix")});
        QTRY_VERIFY(fenetre.seance()->nombre() == 2);
        fifo(essai->chemin("prises2/001.ecartee.wav"));
        Garde garde(QFile::encodeName(essai->chemin("prises2/001.ecartee.wav")));
        fenetre.seance()->ecouter();
        QVERIFY2(!garde.aDuLiberer(), "Écouter waited on the FIFO");
        QCOMPARE(statut(&fenetre), QString("Pas de prise à écouter pour cette phrase"));
    }

    // The text pane's file and the sound as FIFOs: the main window starts
    // with an empty pane, and "Jouer" says the sound cannot be read.
    void fenetreEtSonEnFifo() {
        QVERIFY(QDir().mkpath("temps"));
        fifo("temps/texte.txt");
        fifo("rendu1.wav");
        Garde texte(QFile::encodeName(essai->chemin("temps/texte.txt")));
        Garde son(QFile::encodeName(essai->chemin("rendu1.wav")));
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QVERIFY(fenetre.findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
        for (QPushButton* b : fenetre.findChildren<QPushButton*>())
            if (QString(b->text()).remove('&') == "Jouer") QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY2(!texte.aDuLiberer() && !son.aDuLiberer(), "the main window waited on a FIFO");
        QCOMPARE(statut(&fenetre), QString("rendu1.wav ne se lit pas : pas un fichier ordinaire"));
    }
};

QTEST_MAIN(FifoTest)
#include "fifo_test.moc"
