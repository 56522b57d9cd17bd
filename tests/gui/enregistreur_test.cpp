// SPDX-License-Identifier: GPL-3.0-or-later
// The recording window with a real recorder: a PulseAudio of the test's own
// whose null sink's monitor is the input, fed with espeak-ng reading the
// sentence shown, so that every take holds real speech; keys only, takes kept
// and found again, the build run as a process.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "couverture.h"
#include "dossier_essai.h"
#include "mafenetre.h"
#include "maconstruction.h"
#include "maparole.h"
#include "maseance.h"
#include "monenregistreur.h"
#include "monmicro.h"
#include "serveur_son.h"
#include "sons.h"
#include "voix_essai.h"

namespace {

// Line 2 is blank: takes are named by line, so the second sentence is 003.wav.
const QByteArray script = "Bonjour à tous.\n\nLe chat dort sur le canapé.\nIl fait beau ce matin.\n";

struct Son {
    std::vector<short> echantillons;
    int frequence = 0;
    int canaux = 0;
};

Son lireSon(const QString& nom) {
    Son s;
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(nom).constData(), SFM_READ, &info);
    if (!f) return s;
    s.echantillons.resize(size_t(info.frames * info.channels));
    s.echantillons.resize(size_t(sf_read_short(f, s.echantillons.data(), sf_count_t(s.echantillons.size()))));
    s.frequence = info.samplerate;
    s.canaux = info.channels;
    sf_close(f);
    return s;
}

// Seconds of sound above -40 dBFS, counted in 10 ms windows: speech, not the
// silence around it.
double secondesParlees(const Son& s) {
    const size_t fenetre = size_t(s.frequence / 100) * size_t(s.canaux);
    int fortes = 0;
    for (size_t d = 0; fenetre > 0 && d + fenetre <= s.echantillons.size(); d += fenetre) {
        double energie = 0;
        for (size_t i = d; i < d + fenetre; ++i) energie += double(s.echantillons[i]) * s.echantillons[i];
        fortes += std::sqrt(energie / fenetre) > 32768 * 0.01;
    }
    return fortes / 100.0;
}

void ecrireSon(const QString& nom, const Son& s) {
    SF_INFO info{};
    info.samplerate = s.frequence;
    info.channels = s.canaux;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(nom).constData(), SFM_WRITE, &info);
    QVERIFY(f);
    QCOMPARE(sf_write_short(f, s.echantillons.data(), sf_count_t(s.echantillons.size())),
             sf_count_t(s.echantillons.size()));
    sf_close(f);
}

// The heartbeat: a timer every 5 ms; its worst gap is the longest the GUI
// thread was kept from its events.
class Coeur {
public:
    Coeur() {
        QObject::connect(&minuterie, &QTimer::timeout, [this] {
            const qint64 t = montre.nsecsElapsed();
            if (dernier) pire = qMax(pire, t - dernier);
            dernier = t;
        });
    }
    void battre() {
        pire = dernier = 0;
        montre.start();
        minuterie.start(5);
    }
    double pireMs() const { return pire / 1e6; }

private:
    QElapsedTimer montre;
    QTimer minuterie;
    qint64 dernier = 0, pire = 0;
};

QPushButton* bouton(QWidget* w, const QString& debut) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (QString(b->text()).remove('&').startsWith(debut)) return b;
    return nullptr;
}

QString texte(QWidget* w, const char* nom) { return w->findChild<QLabel*>(nom)->text(); }

// The takes' folder is read off the GUI thread: the window shows it a moment later.
bool ouvert(MonEnregistreur& fenetre) {
    QElapsedTimer montre;
    montre.start();
    while (fenetre.seance()->enOuverture() && montre.elapsed() < 10000) QTest::qWait(10);
    return fenetre.seance()->nombre() > 0;
}

}  // namespace

class EnregistreurTest : public QObject {
    Q_OBJECT

    ServeurSon serveur;
    std::unique_ptr<DossierEssai> essai;

    MonEnregistreur::Chemins chemins() const {
        return {essai->chemin("lecture.txt"), essai->chemin("prises"), essai->chemin("construire.sh"), {},
                essai->chemin("ma-voix")};
    }

    // Plays a sound file into the sink, so the recorder hears it, and waits
    // till it has been heard.
    void jouer(const QString& fichier) {
        QProcess paplay;
        paplay.start("paplay", {"--server=" + serveur.adresse(), "--device=essai", fichier});
        QVERIFY2(paplay.waitForStarted(), "paplay (scripts/deps.sh test)");
        QTRY_VERIFY_WITH_TIMEOUT(paplay.state() == QProcess::NotRunning, 20000);
        QCOMPARE(paplay.exitCode(), 0);
        QTest::qWait(300);  // what the server still holds reaches the recorder
    }

    // espeak-ng reads the sentence shown, into a file.
    QString lire(MonEnregistreur& fenetre, const QString& nom) {
        const QString fichier = essai->chemin(nom);
        const int etat = QProcess::execute("espeak-ng", {"-v", "fr", "-w", fichier, texte(&fenetre, "phrase")});
        return etat == 0 ? fichier : QString();
    }

    void montrer(QWidget& fenetre) {
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    }

    // Space, the sound, Space (or the key given to end the take).
    void prendre(MonEnregistreur& fenetre, const QString& fichier, Qt::Key fin = Qt::Key_Space) {
        QTest::keyClick(&fenetre, Qt::Key_Space);
        QVERIFY(fenetre.seance()->enregistre());
        QTest::qWait(200);
        if (!fichier.isEmpty()) jouer(fichier);
        QTest::keyClick(&fenetre, fin);
        QVERIFY(!fenetre.seance()->enregistre());
    }

private slots:
    void initTestCase() {
        essai = std::make_unique<DossierEssai>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(essai->chemin("config")));
        QString erreur;
        QVERIFY2(serveur.demarrer(erreur), qPrintable(erreur));
        // Before anything asks Qt Multimedia for a device.
        qputenv("PULSE_SERVER", QFile::encodeName(serveur.adresse()));
        essai->ecrire("lecture.txt", script);
    }

    // Two sentences read by keys alone; a restart goes on at the third; a
    // take thrown away by "Passer" leaves the kept one as it was.
    void prisesGardeesEtReprises() {
        QByteArray premiere;
        {
            MonEnregistreur fenetre(chemins());
            QVERIFY(ouvert(fenetre));
            montrer(fenetre);
            QCOMPARE(texte(&fenetre, "phrase"), QString("Bonjour à tous."));
            QCOMPARE(texte(&fenetre, "statut"), QString());

            const QString lu = lire(fenetre, "espeak1.wav");
            QVERIFY(!lu.isEmpty());
            prendre(fenetre, lu);
            QCOMPARE(texte(&fenetre, "statut"), QString());
            const Son prise = lireSon(essai->chemin("prises/001.wav"));
            const Son modele = lireSon(lu);
            QCOMPARE(prise.frequence, 44100);
            QCOMPARE(prise.canaux, 1);
            // The speech came through: as long as espeak-ng spoke it.
            const double parle = secondesParlees(prise), attendu = secondesParlees(modele);
            QVERIFY2(attendu > 0.5 && parle > 0.8 * attendu && parle < 1.25 * attendu,
                     qPrintable(QString("%1 s heard, %2 s spoken").arg(parle).arg(attendu)));
            QVERIFY(bouton(&fenetre, "Refaire"));

            QTest::keyClick(&fenetre, Qt::Key_Return);
            QCOMPARE(texte(&fenetre, "phrase"), QString("Le chat dort sur le canapé."));
            const QString lu2 = lire(fenetre, "espeak2.wav");
            prendre(fenetre, lu2, Qt::Key_Return);  // Return ends the take and moves on
            QVERIFY(QFile::exists(essai->chemin("prises/003.wav")));
            QCOMPARE(texte(&fenetre, "phrase"), QString("Il fait beau ce matin."));
            premiere = lireFichier(essai->chemin("prises/001.wav"));
        }
        {
            MonEnregistreur fenetre(chemins());
            QVERIFY(ouvert(fenetre));
            montrer(fenetre);
            QCOMPARE(texte(&fenetre, "phrase"), QString("Il fait beau ce matin."));
            // The units said by the two sentences read: more than none,
            // fewer than the three sentences say.
            MaSeance* seance = fenetre.seance();
            // Counted off the GUI thread through libespeak-ng: seconds on a loaded, sanitized build.
            QTRY_VERIFY_WITH_TIMEOUT(seance->unitesCouvertes() >= 0, 30000);
            QVERIFY(seance->unitesCouvertes() > 10);
            QVERIFY(seance->unitesCouvertes() < seance->unitesDuScript());
            QVERIFY(seance->unitesDuScript() < seance->unitesDeLaTable());
            // The sentence left says units the others do not: it is the one to read next.
            const QVector<QPair<int, int>> utiles = seance->plusUtiles(3);
            QCOMPARE(utiles.size(), 1);
            QCOMPARE(utiles[0].first, 2);
            QVERIFY(utiles[0].second > 0);
            QCOMPARE(texte(&fenetre, "bilan"),
                     QString("2 phrases enregistrées sur 3 ; unités couvertes : %1 sur %2 (le texte entier en dit %3)"
                             "\nÀ lire d'abord, pour les unités qui manquent : phrases 3 (+%4)")
                         .arg(seance->unitesCouvertes())
                         .arg(seance->unitesDeLaTable())
                         .arg(seance->unitesDuScript())
                         .arg(utiles[0].second));
            QTest::mouseClick(bouton(&fenetre, "Précédente"), Qt::LeftButton);
            QTest::mouseClick(bouton(&fenetre, "Précédente"), Qt::LeftButton);
            QCOMPARE(texte(&fenetre, "phrase"), QString("Bonjour à tous."));
            QTest::keyClick(&fenetre, Qt::Key_Space);
            QVERIFY(fenetre.seance()->enregistre());
            QTest::qWait(200);
            QTest::mouseClick(bouton(&fenetre, "Passer"), Qt::LeftButton);
            QVERIFY(!fenetre.seance()->enregistre());
            QCOMPARE(lireFichier(essai->chemin("prises/001.wav")), premiere);
            QVERIFY(!QFile::exists(essai->chemin("prises/004.wav")));
            // The folder keeps the script it was read from.
            QCOMPARE(lireFichier(essai->chemin("prises/lecture.txt")), script);
        }
    }

    // Each take judged when it ends: a bad one is left out with its reason,
    // not counted, kept apart for listening; a faint one is kept with advice.
    void conseils_data() {
        QTest::addColumn<QString>("son");
        QTest::addColumn<QString>("avis");
        QTest::addColumn<bool>("gardee");
        QTest::newRow("speech at -40 dB") << QString("bas") << QString("Trop faible") << true;
        QTest::newRow("full-scale square") << QString("carre") << QString("Prise écartée : saturée") << false;
        // Silent, or nothing came at all, as the sound server goes.
        QTest::newRow("nothing played") << QString("rien") << QString("Prise écartée : ") << false;
        QTest::newRow("another sentence's half")
            << QString("moitie") << QString("Prise écartée : trop courte pour sa phrase") << false;
        QTest::newRow("speech") << QString("espeak") << QString() << true;
    }
    void conseils() {
        QFETCH(QString, son);
        QFETCH(QString, avis);
        QFETCH(bool, gardee);
        QSettings("voxcat", "pupitre").clear();
        MonEnregistreur::Chemins c = chemins();
        c.dossier = essai->chemin("conseils-" + son);
        MonEnregistreur fenetre(c);
        QVERIFY(ouvert(fenetre));
        montrer(fenetre);
        QString fichier;
        fichier = lire(fenetre, "espeak3.wav");
        if (son == "rien") {
            fichier.clear();
        } else if (son == "moitie") {
            const int etat = QProcess::execute("espeak-ng", {"-v", "fr", "-w", essai->chemin("moitie.wav"), "Bonjour."});
            QCOMPARE(etat, 0);
            fichier = essai->chemin("moitie.wav");
        } else if (son != "espeak") {
            Son change = lireSon(fichier);
            for (size_t i = 0; i < change.echantillons.size(); ++i)
                change.echantillons[i] = son == "bas" ? change.echantillons[i] / 100 : (i / 110) % 2 ? 32767 : -32767;
            fichier = essai->chemin(son + ".wav");
            ecrireSon(fichier, change);
        }
        prendre(fenetre, fichier);
        // The take's word belongs to its sentence, once judged.
        QTRY_VERIFY_WITH_TIMEOUT(!fenetre.seance()->enJugement(0), 30000);
        QVERIFY2(texte(&fenetre, "avis").startsWith(avis), qPrintable(texte(&fenetre, "avis")));
        if (avis.isEmpty()) QCOMPARE(texte(&fenetre, "avis"), QString());
        QCOMPARE(texte(&fenetre, "statut"), QString());
        QCOMPARE(QFile::exists(c.dossier + "/001.wav"), gardee);
        QCOMPARE(fenetre.seance()->prises(), gardee ? 1 : 0);
        QVERIFY(texte(&fenetre, "bilan").startsWith(gardee ? "1 phrase enregistrée sur 3" : "0 phrase enregistrée sur 3"));
        if (gardee) return;
        QVERIFY(texte(&fenetre, "bilan").startsWith("0 phrase enregistrée sur 3, 1 écartée (1)"));
        if (son != "rien") QVERIFY(QFile::exists(c.dossier + "/001.ecartee.wav"));
        // On the next sentence, the word stays with the first.
        QTest::keyClick(&fenetre, Qt::Key_Return);
        QCOMPARE(texte(&fenetre, "avis"), QString());
        QTest::mouseClick(bouton(&fenetre, "Précédente"), Qt::LeftButton);
        QVERIFY(texte(&fenetre, "avis").startsWith(avis));
    }

    // Stopping half-way loses nothing: closing the window, or the program
    // ending, while a take runs keeps the take.
    void fermerGardeLaPrise() {
        QSettings("voxcat", "pupitre").clear();
        MonEnregistreur::Chemins c = chemins();
        c.dossier = essai->chemin("fermee");
        {
            MonEnregistreur fenetre(c);
            QVERIFY(ouvert(fenetre));
            montrer(fenetre);
            const QString lu = lire(fenetre, "espeak4.wav");
            QTest::keyClick(&fenetre, Qt::Key_Space);
            QTest::qWait(200);
            jouer(lu);
            fenetre.close();
            QVERIFY(!fenetre.seance()->enregistre());
            QVERIFY(QFile::exists(c.dossier + "/001.wav"));

            montrer(fenetre);
            QTest::keyClick(&fenetre, Qt::Key_Return);
            QTest::keyClick(&fenetre, Qt::Key_Space);
            QTest::qWait(200);
            jouer(lu);
        }
        QVERIFY(QFile::exists(c.dossier + "/003.wav"));
        QVERIFY(secondesParlees(lireSon(c.dossier + "/003.wav")) > 0.5);
    }

    // "Construire" (Alt+C) runs the build with the folder and the voice's place, its
    // "N/M" lines fill the bar, and the GUI thread keeps running meanwhile;
    // a failed build's last word is in the status line.
    void construire() {
        QSettings("voxcat", "pupitre").clear();
        essai->ecrire("construire.sh",
                      "#!/bin/sh\n"
                      "[ -f \"$1/001.wav\" ] || { echo 'construire.sh: aucune prise dans' \"$1\" >&2; exit 1; }\n"
                      "for i in 1 2 3 4 5 6; do printf '%d/6 unités\\r' $i >&2; sleep 0.2; done\n"
                      "mkdir -p \"$2\" && touch \"$2/espace.dp\"\n");
        QVERIFY(QFile::setPermissions(essai->chemin("construire.sh"), QFile::ReadOwner | QFile::ExeOwner));

        MonEnregistreur::Chemins vide = chemins();
        vide.dossier = essai->chemin("vide");
        QVERIFY(QDir().mkpath(vide.dossier));
        {
            MonEnregistreur fenetre(vide);
            QVERIFY(ouvert(fenetre));
            QTest::mouseClick(bouton(&fenetre, "Construire"), Qt::LeftButton);
            QVERIFY(texte(&fenetre, "statut").startsWith("Rien à construire"));
            // Past the window's own check, the program's reason.
            QSignalSpy fin(fenetre.seance()->construction(), &MaConstruction::finie);
            fenetre.seance()->construire(vide.construire, {}, vide.voix);
            QVERIFY(fin.wait(10000));
            QCOMPARE(texte(&fenetre, "statut"),
                     "La construction a échoué : construire.sh: aucune prise dans " + vide.dossier);
        }

        // Everything a failed build says is in the window, not only its last
        // line; the sentences it merely passed over are not.
        essai->ecrire("bavard.sh",
                      "#!/bin/sh\n"
                      "echo '1/5 transcription' \n"
                      "echo 'make-voice.sh: phrase 2 sans enregistrement, passée : Le lama.' >&2\n"
                      "echo 'faire-voix: 001 écarté : saturé (120 échantillons à pleine échelle)' >&2\n"
                      "echo 'faire-voix: aucun enregistrement ne fait les unités aw bj' >&2\n"
                      "echo 'faire-voix: à enregistrer : phrase 3 (aw bj) : Le chat.' >&2\n"
                      "echo 'make-voice.sh: la voix n'\\''est pas faite' >&2\n"
                      "exit 1\n");
        QVERIFY(QFile::setPermissions(essai->chemin("bavard.sh"), QFile::ReadOwner | QFile::ExeOwner));
        {
            MonEnregistreur fenetre(chemins());
            QVERIFY(ouvert(fenetre));
            QSignalSpy fin(fenetre.seance()->construction(), &MaConstruction::finie);
            fenetre.seance()->construire(essai->chemin("bavard.sh"), {}, vide.voix);
            QVERIFY(fin.wait(10000));
            QCOMPARE(texte(&fenetre, "statut"), QString("La construction a échoué : make-voice.sh: la voix n'est pas faite"));
            QCOMPARE(fenetre.findChild<QPlainTextEdit*>("rapport")->toPlainText(),
                     QString("faire-voix: 001 écarté : saturé (120 échantillons à pleine échelle)\n"
                             "faire-voix: aucun enregistrement ne fait les unités aw bj\n"
                             "faire-voix: à enregistrer : phrase 3 (aw bj) : Le chat.\n"
                             "make-voice.sh: la voix n'est pas faite"));
        }

        QSettings("voxcat", "pupitre").clear();
        MonEnregistreur fenetre(chemins());
        QVERIFY(ouvert(fenetre));
        montrer(fenetre);
        QSignalSpy construite(&fenetre, &MonEnregistreur::voixConstruite);
        QProgressBar* barre = fenetre.findChild<QProgressBar*>("avancement");
        int plusHaut = 0;
        connect(barre, &QProgressBar::valueChanged, [&](int v) { plusHaut = qMax(plusHaut, v); });
        // The same second idle first: what the machine's own noise costs.
        Coeur coeur;
        coeur.battre();
        QTest::qWait(1000);
        const double auRepos = coeur.pireMs();
        coeur.battre();
        // The keyboard alone: its mnemonic, Alt+C (which presses it a moment later).
        QTest::keyClick(&fenetre, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(fenetre.seance()->construction()->enCours(), 30000);
        QVERIFY(construite.wait(20000));
        const double pendant = coeur.pireMs();
        QCOMPARE(construite.first().first().toString(), essai->chemin("ma-voix"));
        QCOMPARE(plusHaut, 6);
        QCOMPARE(barre->maximum(), barre->value());
        QCOMPARE(texte(&fenetre, "statut"), QString());
        qInfo("GUI thread during a stand-in build: worst heartbeat gap %.1f ms (%.1f ms idle just before)", pendant,
              auRepos);
    }

    // End to end: the real make-voice.sh builds a voice from the two takes
    // recorded above, which the main window then chooses and speaks with.
    // The table is cut down to the units those two sentences say (and the
    // pauses), so that two sentences make a whole voice in seconds.
    void vraieVoix() {
        std::string erreur;
        const std::vector<voxcat::Son>& sons = voxcat::sonsParDefaut(erreur);
        QVERIFY2(!sons.empty(), erreur.c_str());
        std::vector<voxcat::PhonemeLu> suite;
        const std::string lues = "Bonjour à tous. Le chat dort sur le canapé.";
        // On the thread that may call libespeak-ng: takes of the tests above may still be judged there.
        const bool lu = QtConcurrent::run(ouvrierEspeak(), [&] { return voxcat::lirePhonemes(lues, suite, erreur); }).result();
        QVERIFY2(lu, erreur.c_str());
        std::vector<std::vector<std::string>> unites;
        for (const voxcat::Son& son : sons) unites.push_back(son.phonemes);
        const auto occurrences = voxcat::trouverOccurrences(unites, suite);
        QByteArray table;
        for (std::size_t i = 0; i < sons.size(); ++i) {
            if (sons[i].pause < 0 && occurrences[i].empty()) continue;
            table += QByteArray::fromStdString(sons[i].nom);
            if (sons[i].pause >= 0) table += " _" + QByteArray::number(sons[i].pause);
            for (const std::string& p : sons[i].phonemes) table += " " + QByteArray::fromStdString(p);
            table += "\n";
        }
        essai->ecrire("sons.txt", table);

        QSettings("voxcat", "pupitre").clear();
        QDir construction(QFileInfo(VOXCAT_BIN).dir());
        construction.cdUp();
        MonEnregistreur::Chemins c = chemins();
        c.construire = construction.filePath("share/voxcat/make-voice.sh");
        c.avant = QStringList{"--table", essai->chemin("sons.txt")};
        c.voix = essai->chemin("vraie-voix");
        MonEnregistreur fenetre(c);
        QVERIFY(ouvert(fenetre));
        QCOMPARE(fenetre.seance()->prises(), 2);
        QSignalSpy construite(&fenetre, &MonEnregistreur::voixConstruite);
        QSignalSpy finie(fenetre.seance()->construction(), &MaConstruction::finie);
        Coeur coeur;
        coeur.battre();
        QTest::qWait(2000);
        const double auRepos = coeur.pireMs();
        coeur.battre();
        QElapsedTimer duree;
        duree.start();
        QTest::mouseClick(bouton(&fenetre, "Construire"), Qt::LeftButton);
        QVERIFY(finie.wait(300000));  // minutes under the sanitizers
        qInfo("GUI thread during make-voice.sh (%.1f s): worst heartbeat gap %.1f ms (%.1f ms idle just before)",
              duree.elapsed() / 1e3, coeur.pireMs(), auRepos);
        QVERIFY2(!construite.isEmpty(), qPrintable(texte(&fenetre, "statut")));
        QVERIFY(QFile::exists(c.voix + "/espace.dp"));

        MaFenetre principale;
        principale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principale));
        QVERIFY(principale.choisirVoix(c.voix));
        QDir().mkpath("temps");
        QPlainTextEdit* pane = principale.findChild<QPlainTextEdit*>();
        pane->setPlainText("Le chat dort sur le canapé.");
        QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
        MaParole* parole = principale.findChild<MaParole*>();
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        QCOMPARE(texte(&principale, "statut"), QString());
        const Son dit = lireSon("rendu1.wav");
        QCOMPARE(dit.frequence, 44100);
        QVERIFY2(secondesParlees(dit) > 0.5, qPrintable(QString::number(secondesParlees(dit))));
    }
};

QTEST_MAIN(EnregistreurTest)
#include "enregistreur_test.moc"
