// SPDX-License-Identifier: GPL-3.0-or-later
// The voice, speed and pitch of "Dire": the choice of voices, a directory that
// is no voice, what the next "Dire" does with them, what the next start finds
// again, and a voice built from the recording window joining the choice.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include <memory>
#include <vector>

#include "dossier.h"
#include "dossier_essai.h"
#include "mafenetre.h"
#include "maparole.h"
#include "maseance.h"
#include "monenregistreur.h"
#include "voix_essai.h"

namespace {

QString statut(QWidget* fenetre) { return fenetre->findChild<QLabel*>("statut")->text(); }

std::vector<short> echantillons(const char* nom) {
    SF_INFO info{};
    SNDFILE* f = sf_open(nom, SFM_READ, &info);
    if (!f) return {};
    std::vector<short> s(static_cast<size_t>(info.frames * info.channels));
    s.resize(static_cast<size_t>(sf_read_short(f, s.data(), sf_count_t(s.size()))));
    sf_close(f);
    return s;
}

QStringList entrees(QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

}  // namespace

class ReglagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir vide;
    std::unique_ptr<DossierEssai> essai;

    // Every unit the same 10 samples at one level: a text's length in that
    // voice is 2 + 10 per pair and per space, unlike in any real voice.
    void voixMinuscule(const QString& dossier) {
        QVERIFY(QDir().mkpath(dossier));
        auto poser = [&](const QString& nom) {
            QFile f(dossier + "/" + nom);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\x90\x0a", 2);
        };
        poser("espace.dp");
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'a'; b <= 'z'; ++b) poser(QString(a) + b + ".dp");
    }

    static qint64 dansLaMinuscule(const QByteArray& vocal) {
        qint64 n = 2, lettres = 0;
        for (char c : vocal) {
            if (c == ' ') {
                n += 10;
                lettres = 0;
            } else if (lettre(c) && ++lettres % 2 == 0) {
                n += 10;
            }
        }
        return n;
    }

    void dire(MaFenetre& fenetre, const QString& phrase) {
        if (!fenetre.isVisible()) {
            fenetre.show();
            QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        }
        QFile::remove("rendu1.wav");
        QPlainTextEdit* texte = fenetre.findChild<QPlainTextEdit*>();
        texte->setPlainText(phrase);
        QTest::keyClick(texte, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(fenetre.findChild<MaParole*>()->occupee());
        QTRY_VERIFY_WITH_TIMEOUT(!fenetre.findChild<MaParole*>()->occupee(), 30000);
        // Spoken; there is only nothing to hear it through.
        QCOMPARE(statut(&fenetre), QString("Pas de sortie son : le son reste dans rendu1.wav"));
    }

private slots:
    void initTestCase() {
        // No sound server: nothing here needs to be heard.
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + vide.filePath("personne")));
        essai = std::make_unique<DossierEssai>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(essai->chemin("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(essai->chemin("donnees")));
        disposerVoix();
        voixMinuscule(essai->chemin("minuscule"));
    }

    void init() { QSettings("voxcat", "pupitre").clear(); }

    // The voices by name, the units laid out here, a way to any other; the
    // default voice, dire's, is the one shown and the one spoken. A directory
    // without the space unit is refused and the choice stays.
    void choixDesVoix() {
        MaFenetre fenetre;
        QComboBox* choix = fenetre.findChild<QComboBox*>("voix");
        const QStringList l = entrees(choix);
        QVERIFY2(l.contains("espeak") && l.contains("naturelle"), qPrintable(l.join(", ")));
        QCOMPARE(l.last(), QString("Autre dossier…"));
        QCOMPARE(l[l.size() - 2], QString("les unités de ce dossier (celles de Lecture)"));
        QCOMPARE(choix->currentText(), QString("naturelle"));
        const int defaut = choix->currentIndex();
        QCOMPARE(QDir::cleanPath(fenetre.findChild<MaParole*>()->voix()), QDir::cleanPath(QString::fromStdString(voxcat::voixParDefaut())));

        QVERIFY(QDir().mkpath(essai->chemin("pas-une-voix")));
        QVERIFY(!fenetre.choisirVoix(essai->chemin("pas-une-voix")));
        QCOMPARE(statut(&fenetre), essai->chemin("pas-une-voix") + " n'est pas une voix : espace.dp y manque");
        QCOMPARE(choix->currentIndex(), defaut);
        QCOMPARE(entrees(choix), l);

        QVERIFY(fenetre.choisirVoix(essai->chemin("minuscule") + "/"));
        QCOMPARE(statut(&fenetre), QString());
        QCOMPARE(choix->currentText(), essai->chemin("minuscule"));
        QCOMPARE(fenetre.findChild<MaParole*>()->voix(), essai->chemin("minuscule"));
        // Once in the list, however it is named again.
        QVERIFY(fenetre.choisirVoix(essai->chemin("minuscule")));
        QCOMPARE(choix->count(), l.size() + 1);
    }

    // The default voice says a text as dire says it, sample for sample, the
    // user's lexicon read by both; the
    // units laid out here as voxcat renders them; then the voice and the
    // speed chosen: the tiny voice's length, half of it at twice the speed;
    // the pitch keeps it.
    void direSuitLesReglages() {
        MaFenetre fenetre;
        QSlider* vitesse = fenetre.findChild<QSlider*>("vitesse");
        QSlider* hauteur = fenetre.findChild<QSlider*>("hauteur");
        const QString phrase = "Le chat dort sur le canapé, il fait beau.";

        // The user's lexicon too, which both read.
        essai->ecrire("config/voxcat/lexique.txt", "canapé\tsofa\n");
        dire(fenetre, phrase);
        QProcess commande;
        commande.start(DIRE_BIN, {"-o", "dire.wav"});
        QVERIFY(commande.waitForStarted());
        commande.write(phrase.toUtf8());
        commande.closeWriteChannel();
        QVERIFY(commande.waitForFinished(60000));
        QCOMPARE(commande.exitCode(), 0);
        const std::vector<short> parDire = echantillons("dire.wav");
        QVERIFY(parDire.size() > 44100);
        QVERIFY(echantillons("rendu1.wav") == parDire);
        QVERIFY(QFile::remove(essai->chemin("config/voxcat/lexique.txt")));
        dire(fenetre, phrase);
        QVERIFY(echantillons("rendu1.wav") != parDire);

        QComboBox* choix = fenetre.findChild<QComboBox*>("voix");
        const int ici = choix->findText("les unités de ce dossier (celles de Lecture)");
        choix->setCurrentIndex(ici);
        emit choix->activated(ici);
        QCOMPARE(fenetre.findChild<MaParole*>()->voix(), MaParole::unitesIci);
        dire(fenetre, phrase);
        const QByteArray vocal = lireFichier("temps/vocal.txt");
        const qint64 unites = echantillonsAttendus(vocal);
        QCOMPARE(echantillonsDe("rendu1.wav"), unites);

        QVERIFY(fenetre.choisirVoix(essai->chemin("minuscule")));
        dire(fenetre, phrase);
        QCOMPARE(echantillonsDe("rendu1.wav"), dansLaMinuscule(vocal));

        choix->setCurrentIndex(ici);
        emit choix->activated(ici);
        hauteur->setValue(150);
        dire(fenetre, phrase);
        QCOMPARE(echantillonsDe("rendu1.wav"), unites);
        vitesse->setValue(200);
        dire(fenetre, phrase);
        const qint64 vite = echantillonsDe("rendu1.wav");
        QVERIFY2(vite > unites * 0.45 && vite < unites * 0.55, qPrintable(QString("%1 of %2").arg(vite).arg(unites)));
    }

    // What the next start finds: the voice, the speed, the pitch; a voice
    // directory that has gone since falls back to the default voice.
    void retrouveAuDemarrage() {
        {
            MaFenetre fenetre;
            QVERIFY(fenetre.choisirVoix(essai->chemin("minuscule")));
            fenetre.findChild<QSlider*>("vitesse")->setValue(150);
            fenetre.findChild<QSlider*>("hauteur")->setValue(80);
        }
        {
            MaFenetre fenetre;
            QCOMPARE(fenetre.findChild<QComboBox*>("voix")->currentText(), essai->chemin("minuscule"));
            MaParole* parole = fenetre.findChild<MaParole*>();
            QCOMPARE(parole->voix(), essai->chemin("minuscule"));
            QCOMPARE(parole->vitesse(), 1.5);
            QCOMPARE(parole->hauteur(), 0.8);
            QCOMPARE(fenetre.findChild<QSlider*>("vitesse")->value(), 150);
        }
        QVERIFY(QFile::rename(essai->chemin("minuscule"), essai->chemin("partie")));
        {
            MaFenetre fenetre;
            QCOMPARE(fenetre.findChild<QComboBox*>("voix")->currentText(), QString("naturelle"));
            QCOMPARE(QDir::cleanPath(fenetre.findChild<MaParole*>()->voix()), QDir::cleanPath(QString::fromStdString(voxcat::voixParDefaut())));
            QVERIFY(!entrees(fenetre.findChild<QComboBox*>("voix")).contains(essai->chemin("minuscule")));
        }
        QVERIFY(QFile::rename(essai->chemin("partie"), essai->chemin("minuscule")));
    }

    // The user's own voices (XDG_DATA_HOME) are listed by name and speak
    // when chosen, at the next start too; one with a unit missing is shown
    // with why and cannot be chosen.
    void voixPersonnellesParLeurNom() {
        const QString lieu = essai->chemin("donnees") + "/voxcat/voix";
        voixMinuscule(lieu + "/la-mienne");
        voixMinuscule(lieu + "/moitie");
        QVERIFY(QFile::remove(lieu + "/moitie/zz.dp"));
        {
            MaFenetre fenetre;
            QComboBox* choix = fenetre.findChild<QComboBox*>("voix");
            const int mienne = choix->findText("la-mienne");
            QVERIFY2(mienne > 0, qPrintable(entrees(choix).join(", ")));
            QCOMPARE(choix->itemData(mienne).toString(), lieu + "/la-mienne");
            const int moitie = choix->findText("moitie (inutilisable)");
            QVERIFY2(moitie > 0, qPrintable(entrees(choix).join(", ")));
            QVERIFY(!(choix->model()->flags(choix->model()->index(moitie, 0)) & Qt::ItemIsEnabled));
            QVERIFY(!fenetre.choisirVoix(lieu + "/moitie"));
            QCOMPARE(statut(&fenetre), QString("La voix moitie est inutilisable : à moitié faite (1 unité sur 677 manque : zz.dp)"));
            QCOMPARE(choix->currentText(), QString("naturelle"));

            choix->setCurrentIndex(mienne);
            emit choix->activated(mienne);
            QCOMPARE(fenetre.findChild<MaParole*>()->voix(), lieu + "/la-mienne");
            dire(fenetre, "Le chat dort sur le canapé, il fait beau.");
            QCOMPARE(echantillonsDe("rendu1.wav"), dansLaMinuscule(lireFichier("temps/vocal.txt")));
        }
        {
            MaFenetre fenetre;
            QCOMPARE(fenetre.findChild<QComboBox*>("voix")->currentText(), QString("la-mienne"));
            QCOMPARE(fenetre.findChild<MaParole*>()->voix(), lieu + "/la-mienne");
        }
        QVERIFY(QDir(lieu + "/la-mienne").removeRecursively());
        QVERIFY(QDir(lieu + "/moitie").removeRecursively());
    }

    // "Enregistrer ma voix…" opens the recording window; the voice its build
    // makes joins the choice, is chosen, and speaks the text pane at once.
    void voixConstruiteChoisieEtDite() {
        MaFenetre fenetre;
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.findChild<QPlainTextEdit*>()->setPlainText("bonjour tout le monde");
        QPushButton* enregistrer = nullptr;
        for (QPushButton* b : fenetre.findChildren<QPushButton*>())
            if (QString(b->text()).remove('&').startsWith("Enregistrer ma voix")) enregistrer = b;
        QVERIFY(enregistrer);
        QTest::mouseClick(enregistrer, Qt::LeftButton);
        MonEnregistreur* fenetreVoix = fenetre.findChild<MonEnregistreur*>();
        QVERIFY(fenetreVoix && fenetreVoix->isWindow() && fenetreVoix->isVisible());
        // The reading script the package installs beside its voices.
        QTRY_VERIFY2(fenetreVoix->seance()->nombre() > 100, qPrintable(statut(fenetreVoix)));

        const QString prises = fenetreVoix->seance()->dossier();
        QCOMPARE(prises, essai->chemin("donnees") + "/voxcat/prises");
        essai->ecrire("construire.sh", ("#!/bin/sh\necho 1/1 >&2\ncp -r " + essai->chemin("minuscule") +
                                        " \"$2\"\n").toUtf8());
        QVERIFY(QFile::setPermissions(essai->chemin("construire.sh"), QFile::ReadOwner | QFile::ExeOwner));
        QFile::copy(VOXCAT_SOURCE_DIR "/voix/espeak/exemple.txt", prises + "/001.wav");  // any take will do
        QVERIFY(QDir().mkpath(essai->chemin("donnees") + "/voxcat/voix"));
        QSignalSpy construite(fenetreVoix, &MonEnregistreur::voixConstruite);
        const QString voix = essai->chemin("donnees") + "/voxcat/voix/ma-voix";
        fenetreVoix->seance()->construire(essai->chemin("construire.sh"), {}, voix);
        QVERIFY(construite.wait(10000));
        // Built where the user's voices are, and chosen by its name.
        QCOMPARE(fenetre.findChild<QComboBox*>("voix")->currentText(), QString("ma-voix"));
        QCOMPARE(fenetre.findChild<QComboBox*>("voix")->currentData().toString(), voix);
        MaParole* parole = fenetre.findChild<MaParole*>();
        QVERIFY(parole->occupee());
        QTRY_VERIFY_WITH_TIMEOUT(!parole->occupee(), 30000);
        QCOMPARE(echantillonsDe("rendu1.wav"), dansLaMinuscule(lireFichier("temps/vocal.txt")));
    }
};

QTEST_MAIN(ReglagesTest)
#include "reglages_test.moc"
