// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's window: the voice panel at the top left, the sound beside it, the text to speak below, then its voice, speed and pitch.
#include "mafenetre.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QStandardItemModel>
#include <QStandardPaths>

#include <string>

#include "dossier.h"
#include "maparole.h"
#include "mavoix.h"
#include "monenregistreur.h"
#include "monmix.h"
#include "vocale.h"

namespace {

// What an entry of the voice choice stands for.
enum Genre { ici, voixDossier, autre };
constexpr int roleGenre = Qt::UserRole + 1;
constexpr int roleDefaut = Qt::UserRole + 2;  // why a voice by name cannot speak

QSettings reglages() { return QSettings("voxcat", "pupitre"); }

bool estUneVoix(const QString& dossier) { return voxcat::estUneVoix(QFile::encodeName(dossier).toStdString()); }

// Where the takes and the voice made of them live: the user's data, kept
// apart from any working directory.
QString donnees() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/voxcat";
}

// The reading script lies with the installed voices, the build beside them
// (share/voxcat/make-voice.sh, in a build tree a link to the source's).
MonEnregistreur::Chemins cheminsParDefaut() {
    const QString partage = QString::fromStdString(voxcat::dossierDesVoix());
    MonEnregistreur::Chemins c;
    c.script = partage + "/lecture.txt";
    c.dossier = donnees() + "/prises";
    c.construire = QDir::cleanPath(partage + "/../make-voice.sh");
    c.voix = QString::fromStdString(voxcat::dossierDesVoixPersonnelles()) + "/ma-voix";
    return c;
}

}  // namespace

MaFenetre::MaFenetre() : QWidget() {
    setWindowTitle("pupitre");

    // The panel is made as a window and placed here; its buttons fill its
    // top-left 230 by 200 pixels.
    voix = new MaVoix;
    voix->setParent(this);
    voix->setGeometry(0, 0, 230, 200);

    parole = new MaParole(this);

    son = new vocale(this, parole);
    son->move(240, 0);
    const int largeur = 240 + son->width() + 10;

    boutonMix = new QPushButton("Mix", this);
    boutonMix->setFont(QFont("Comic Sans MS", 14));
    boutonMix->setGeometry(80, 210, 90, 40);

    // A window of its own, closed with this one.
    mix = new MonMix(this);
    connect(boutonMix, &QPushButton::clicked, mix, &QWidget::show);
    connect(boutonMix, &QPushButton::clicked, mix, &QWidget::raise);

    const int sousLeSon = son->height() + 10;
    boutonJouer = new QPushButton("Jouer", this);
    boutonJouer->setGeometry(240, sousLeSon, 90, 30);
    boutonArret = new QPushButton("Arrêt", this);
    boutonArret->setGeometry(340, sousLeSon, 90, 30);
    connect(boutonJouer, &QPushButton::clicked, parole, [this] { parole->jouerDepuis(0); });
    connect(boutonArret, &QPushButton::clicked, parole, &MaParole::arreter);

    texte = new QPlainTextEdit(this);
    texte->setGeometry(10, sousLeSon + 40, largeur - 20, 110);
    texte->setTabChangesFocus(true);
    texte->setPlaceholderText("Écrivez ici le texte à dire, puis Ctrl+Entrée");
    QFile garde("temps/texte.txt");
    if (garde.open(QIODevice::ReadOnly)) texte->setPlainText(QString::fromUtf8(garde.readAll()));

    boutonDire = new QPushButton("Dire", this);
    boutonDire->setFont(QFont("Comic Sans MS", 14));
    boutonDire->setGeometry(10, sousLeSon + 160, 120, 40);
    auto dire = [this] { parole->dire(texte->toPlainText()); };
    connect(boutonDire, &QPushButton::clicked, parole, dire);
    for (const QKeySequence& touches : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                        QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        QShortcut* raccourci = new QShortcut(touches, texte, nullptr, nullptr, Qt::WidgetShortcut);
        connect(raccourci, &QShortcut::activated, parole, dire);
    }
    // While voxcat runs the button says so, and a press there does nothing.
    connect(parole, &MaParole::occupation, boutonDire, [this](bool enCours) {
        boutonDire->setText(enCours ? "Dire…" : "Dire");
        boutonDire->setEnabled(!enCours);
    });

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setGeometry(140, sousLeSon + 160, largeur - 150, 40);
    statut->setWordWrap(true);
    statut->setStyleSheet("color: #a00000");
    connect(parole, &MaParole::statut, statut, &QLabel::setText);

    // The voice, speed and pitch the next "Dire" speaks with.
    const int y = sousLeSon + 210;
    QLabel* legendeVoix = new QLabel("Voix", this);
    legendeVoix->setGeometry(10, y, 40, 30);
    choixVoix = new QComboBox(this);
    choixVoix->setObjectName("voix");
    choixVoix->setGeometry(50, y, largeur - 230, 30);
    legendeVoix->setBuddy(choixVoix);
    boutonEnregistrer = new QPushButton("Enregistrer ma voix…", this);
    boutonEnregistrer->setGeometry(largeur - 170, y, 160, 30);

    // Two halves: a caption, the slider, its value.
    const int moitie = (largeur - 20) / 2;
    auto curseur = [this, y, moitie](const char* nom, const char* legende, int x, QLabel*& valeur) {
        QLabel* l = new QLabel(legende, this);
        l->setGeometry(x, y + 40, 60, 24);
        QSlider* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(nom);
        s->setGeometry(x + 60, y + 40, moitie - 120, 24);
        s->setSingleStep(5);
        s->setPageStep(25);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(50);
        l->setBuddy(s);
        valeur = new QLabel(this);
        valeur->setGeometry(x + moitie - 56, y + 40, 50, 24);
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return s;
    };
    vitesse = curseur("vitesse", "Vitesse", 10, valeurVitesse);
    vitesse->setRange(50, 300);  // hundredths: half to three times as fast
    hauteur = curseur("hauteur", "Hauteur", 10 + moitie, valeurHauteur);
    hauteur->setRange(50, 200);  // hundredths: an octave down to one up

    QSettings choix = reglages();
    vitesse->setValue(choix.value("voix/vitesse", 100).toInt());
    hauteur->setValue(choix.value("voix/hauteur", 100).toInt());
    reglagesChanges();
    connect(vitesse, &QSlider::valueChanged, this, &MaFenetre::reglagesChanges);
    connect(hauteur, &QSlider::valueChanged, this, &MaFenetre::reglagesChanges);

    remplirVoix();
    const QString gardee = choix.value("voix/dossier").toString();
    if (!gardee.isEmpty() && !choisirVoix(gardee)) choixVoix->setCurrentIndex(0);
    voixPrecedente = choixVoix->currentIndex();
    connect(choixVoix, qOverload<int>(&QComboBox::activated), this, &MaFenetre::voixChoisie);
    connect(boutonEnregistrer, &QPushButton::clicked, this, &MaFenetre::ouvrirEnregistreur);

    setFixedSize(largeur, y + 74);
    texte->setFocus();
}

// This directory's units first (what voxcat and "Lecture" speak), the voices
// by name (the user's own and the installed ones; one that cannot speak is
// shown, with why, and cannot be chosen), the directories chosen before, then
// a way to another.
void MaFenetre::remplirVoix() {
    choixVoix->clear();
    choixVoix->addItem("ce dossier", QString());
    choixVoix->setItemData(0, ici, roleGenre);
    for (const voxcat::VoixTrouvee& v : voxcat::listerVoix()) {
        const QString nom = QString::fromStdString(v.nom), dossier = QString::fromStdString(v.dossier);
        const int i = choixVoix->count();
        choixVoix->addItem(v.defaut.empty() ? nom : nom + " (inutilisable)", dossier);
        choixVoix->setItemData(i, voixDossier, roleGenre);
        QString bulle = dossier;
        if (v.cacheInstallee) bulle += "\nà la place de la voix installée du même nom";
        if (!v.defaut.empty()) {
            bulle += "\ninutilisable : " + QString::fromStdString(v.defaut);
            choixVoix->setItemData(i, QString("La voix %1 est inutilisable : %2").arg(nom, QString::fromStdString(v.defaut)),
                                   roleDefaut);
            if (auto* modele = qobject_cast<QStandardItemModel*>(choixVoix->model()))
                modele->item(i)->setEnabled(false);
        }
        choixVoix->setItemData(i, bulle, Qt::ToolTipRole);
    }
    for (const QString& dossier : reglages().value("voix/autres").toStringList()) {
        if (!estUneVoix(dossier) || choixVoix->findData(dossier) >= 0) continue;
        choixVoix->addItem(dossier, dossier);
        choixVoix->setItemData(choixVoix->count() - 1, voixDossier, roleGenre);
    }
    choixVoix->addItem("Autre dossier…", QString());
    choixVoix->setItemData(choixVoix->count() - 1, autre, roleGenre);
}

int MaFenetre::entreeDe(const QString& chemin) const {
    for (int j = 0; j < choixVoix->count(); ++j)
        if (choixVoix->itemData(j, roleGenre).toInt() == voixDossier &&
            QDir::cleanPath(choixVoix->itemData(j).toString()) == chemin)
            return j;
    return -1;
}

bool MaFenetre::choisirVoix(const QString& dossier) {
    const QString chemin = QDir::cleanPath(dossier);
    // A voice made since the list was filled (by Construire) joins it by its name.
    if (entreeDe(chemin) < 0) {
        const bool dossierIci = choixVoix->currentData(roleGenre).toInt() == ici;
        const QString avant = QDir::cleanPath(choixVoix->currentData().toString());
        remplirVoix();
        voixPrecedente = dossierIci ? 0 : qMax(0, entreeDe(avant));
        choixVoix->setCurrentIndex(voixPrecedente);
    }
    int i = entreeDe(chemin);
    if (i >= 0 && !choixVoix->itemData(i, roleDefaut).toString().isEmpty()) {
        statut->setText(choixVoix->itemData(i, roleDefaut).toString());
        return false;
    }
    if (!estUneVoix(chemin)) {
        statut->setText(QString("%1 n'est pas une voix : espace.dp y manque").arg(chemin));
        return false;
    }
    if (i < 0) {
        i = choixVoix->count() - 1;  // before "Autre dossier…"
        choixVoix->insertItem(i, chemin, chemin);
        choixVoix->setItemData(i, voixDossier, roleGenre);
        QSettings choix = reglages();
        QStringList autres = choix.value("voix/autres").toStringList();
        autres.removeAll(chemin);
        autres.prepend(chemin);
        choix.setValue("voix/autres", autres);
    }
    choixVoix->setCurrentIndex(i);
    voixChoisie(i);
    return true;
}

void MaFenetre::voixChoisie(int index) {
    if (choixVoix->itemData(index, roleGenre).toInt() == autre) {
        choixVoix->setCurrentIndex(voixPrecedente);
        const QString dossier = QFileDialog::getExistingDirectory(this, "Dossier d'une voix");
        if (!dossier.isEmpty()) choisirVoix(dossier);
        return;
    }
    voixPrecedente = index;
    const QString dossier = choixVoix->itemData(index).toString();
    parole->choisirVoix(dossier);
    reglages().setValue("voix/dossier", dossier);
    statut->clear();
}

void MaFenetre::reglagesChanges() {
    parole->regler(vitesse->value() / 100.0, hauteur->value() / 100.0);
    valeurVitesse->setText(QString("×%1").arg(vitesse->value() / 100.0, 0, 'f', 2));
    valeurHauteur->setText(QString("×%1").arg(hauteur->value() / 100.0, 0, 'f', 2));
    QSettings choix = reglages();
    choix.setValue("voix/vitesse", vitesse->value());
    choix.setValue("voix/hauteur", hauteur->value());
}

// Made on first use; the new voice it builds joins the choice and speaks
// what the pane holds.
void MaFenetre::ouvrirEnregistreur() {
    if (!enregistreur) {
        enregistreur = new MonEnregistreur(cheminsParDefaut(), this);
        connect(enregistreur, &MonEnregistreur::voixConstruite, this, [this](const QString& dossier) {
            if (choisirVoix(dossier)) parole->dire(texte->toPlainText());
        });
    }
    enregistreur->show();
    enregistreur->raise();
    enregistreur->activateWindow();
}
