// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's window: the voice panel at the top left, the sound beside it, the text to speak below, then its voice, speed and pitch.
#include "mafenetre.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QBoxLayout>
#include <QGridLayout>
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
#include <QTextCursor>

#include <string>

#include "dossier.h"
#include "grandir.h"
#include "maparole.h"
#include "mavoix.h"
#include "monenregistreur.h"
#include "monlexique.h"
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
    setAccessibleName("pupitre");

    // The voice panel keeps its own fixed places: it is made as a window and
    // set in the top-left corner, its buttons filling its 230 by 200 pixels.
    // Everything else is laid out, so that it grows with the desktop's fonts.
    voix = new MaVoix;
    voix->setParent(this);
    voix->setFixedSize(230, 200);
    for (QPushButton* b : voix->findChildren<QPushButton*>()) {
        if (b->text() == "Ecriture") b->setAccessibleDescription("Ouvre temps/vocal.txt dans l'éditeur du bureau");
        if (b->text() == "Lecture") b->setAccessibleDescription("temps/voxcat lit temps/vocal.txt dans rendu1.wav");
        if (b->text() == "ON OFF") b->setAccessibleDescription("Quitte pupitre");
    }

    parole = new MaParole(this);
    son = new vocale(this, parole);

    boutonMix = new QPushButton("Mi&x", this);
    boutonMix->setFont(QFont("Comic Sans MS", 14));
    boutonMix->setAccessibleName("Mix");
    boutonMix->setAccessibleDescription("Ouvre le panneau des seize compositions");

    // A window of its own, closed with this one.
    mix = new MonMix(this);
    connect(boutonMix, &QPushButton::clicked, mix, &QWidget::show);
    connect(boutonMix, &QPushButton::clicked, mix, &QWidget::raise);

    boutonJouer = new QPushButton("&Jouer", this);
    boutonJouer->setAccessibleName("Jouer");
    boutonJouer->setAccessibleDescription("Joue rendu1.wav depuis le début");
    boutonArret = new QPushButton("A&rrêt", this);
    boutonArret->setAccessibleName("Arrêt");
    connect(boutonJouer, &QPushButton::clicked, parole, [this] { parole->jouerDepuis(0); });
    connect(boutonArret, &QPushButton::clicked, parole, &MaParole::arreter);

    // The desktop's font, as every text the user writes elsewhere.
    texte = new QPlainTextEdit(this);
    texte->setObjectName("texte");
    texte->setAccessibleName("Texte à dire");
    texte->setAccessibleDescription("Ctrl+Entrée le dit");
    texte->setTabChangesFocus(true);
    texte->setPlaceholderText("Écrivez ici le texte à dire, puis Ctrl+Entrée");
    texte->setMinimumHeight(4 * texte->fontMetrics().lineSpacing());
    QFile garde("temps/texte.txt");
    if (QFileInfo(garde).isFile() && garde.open(QIODevice::ReadOnly))
        texte->setPlainText(QString::fromUtf8(garde.read(1 << 20)));

    boutonDire = new QPushButton("&Dire", this);
    boutonDire->setFont(QFont("Comic Sans MS", 14));
    boutonDire->setAccessibleName("Dire");
    boutonDire->setAccessibleDescription("Dit le texte avec la voix choisie");
    // Wide enough for "Dire…" too: the button does not jump while voxcat runs.
    boutonDire->setMinimumWidth(boutonDire->fontMetrics().horizontalAdvance("Dire…") * 2);
    auto dire = [this] { parole->dire(texte->toPlainText()); };
    connect(boutonDire, &QPushButton::clicked, parole, dire);
    for (const QKeySequence& touches : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                        QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        QShortcut* raccourci = new QShortcut(touches, texte, nullptr, nullptr, Qt::WidgetShortcut);
        connect(raccourci, &QShortcut::activated, parole, dire);
    }
    // While voxcat runs the button says so, and a press there does nothing.
    connect(parole, &MaParole::occupation, boutonDire, [this](bool enCours) {
        boutonDire->setText(enCours ? "Dire…" : "&Dire");
        boutonDire->setEnabled(!enCours);
    });
    // The word being heard lit in the pane, as long as the text is the one said.
    connect(parole, &MaParole::occupation, texte, [this](bool enCours) {
        if (enCours) revisionDite = texte->document()->revision();
    });
    connect(parole, &MaParole::motEntendu, texte, [this](int position, int longueur) {
        QList<QTextEdit::ExtraSelection> lus;
        if (longueur > 0 && texte->document()->revision() == revisionDite &&
            position + longueur < texte->document()->characterCount()) {
            QTextEdit::ExtraSelection mot;
            mot.cursor = QTextCursor(texte->document());
            mot.cursor.setPosition(position);
            mot.cursor.setPosition(position + longueur, QTextCursor::KeepAnchor);
            mot.format.setBackground(texte->palette().highlight());
            mot.format.setForeground(texte->palette().highlightedText());
            lus.push_back(mot);
        }
        texte->setExtraSelections(lus);
    });

    // A word of the text given its pronunciation, heard, then kept in the
    // user's lexicon.
    boutonPrononciation = new QPushButton("Pro&nonciation…", this);
    boutonPrononciation->setAccessibleName("Prononciation d'un mot");
    boutonPrononciation->setAccessibleDescription("Le mot sous le curseur du texte, à faire dire autrement");
    connect(boutonPrononciation, &QPushButton::clicked, this, &MaFenetre::ouvrirLexique);

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setWordWrap(true);
    statut->setStyleSheet("color: #a00000");
    statut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statut->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(parole, &MaParole::statut, statut, &QLabel::setText);

    // The voice, speed and pitch the next "Dire" speaks with.
    QLabel* legendeVoix = new QLabel("&Voix", this);
    choixVoix = new QComboBox(this);
    choixVoix->setObjectName("voix");
    choixVoix->setAccessibleName("Voix");
    choixVoix->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Orca says a combo box by its label and the item its list has selected,
    // which Qt 5 does not tell it: the voice shown goes in the description,
    // which Orca says after them.
    connect(choixVoix, &QComboBox::currentTextChanged, choixVoix, &QComboBox::setAccessibleDescription);
    legendeVoix->setBuddy(choixVoix);
    boutonEnregistrer = new QPushButton("Enregistrer &ma voix…", this);
    boutonEnregistrer->setAccessibleName("Enregistrer ma voix");

    // A caption, the slider, its value.
    auto curseur = [this](const char* nom, const char* legende, const char* nomAccessible, QLabel*& valeur) {
        QLabel* l = new QLabel(legende, this);
        QSlider* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(nom);
        s->setAccessibleName(nomAccessible);
        s->setSingleStep(5);
        s->setPageStep(25);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(50);
        s->setMinimumWidth(100);
        l->setBuddy(s);
        valeur = new QLabel(this);
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valeur->setMinimumWidth(valeur->fontMetrics().horizontalAdvance("×0.00"));
        return std::make_pair(l, s);
    };
    const auto [legendeVitesse, curseurVitesse] = curseur("vitesse", "Vi&tesse", "Vitesse", valeurVitesse);
    vitesse = curseurVitesse;
    vitesse->setRange(50, 300);  // hundredths: half to three times as fast
    const auto [legendeHauteur, curseurHauteur] = curseur("hauteur", "Ha&uteur", "Hauteur", valeurHauteur);
    hauteur = curseurHauteur;
    hauteur->setRange(50, 200);  // hundredths: an octave down to one up

    // The panel at (0, 0): no margin above it or to its left.
    QVBoxLayout* gauche = new QVBoxLayout;
    gauche->setSpacing(10);
    gauche->addWidget(voix, 0, Qt::AlignLeft | Qt::AlignTop);
    QHBoxLayout* sousLePanneau = new QHBoxLayout;
    sousLePanneau->addSpacing(80);  // under "Ecriture" and "Lecture"
    sousLePanneau->addWidget(boutonMix);
    sousLePanneau->addStretch();
    gauche->addLayout(sousLePanneau);
    gauche->addStretch();

    QHBoxLayout* commandesSon = new QHBoxLayout;
    commandesSon->addWidget(boutonJouer);
    commandesSon->addWidget(boutonArret);
    commandesSon->addStretch();
    QVBoxLayout* droite = new QVBoxLayout;
    droite->addWidget(son);
    droite->addLayout(commandesSon);
    droite->addStretch();

    QHBoxLayout* haut = new QHBoxLayout;
    haut->setSpacing(10);
    haut->addLayout(gauche);
    haut->addLayout(droite, 1);

    // Rows of their own for what wraps: a grid's height for a width is
    // only estimated where an item spans columns.
    QHBoxLayout* rangeeDire = new QHBoxLayout;
    rangeeDire->addWidget(boutonDire, 0, Qt::AlignTop);
    rangeeDire->addWidget(statut, 1);
    rangeeDire->addWidget(boutonPrononciation, 0, Qt::AlignTop);
    QHBoxLayout* rangeeVoix = new QHBoxLayout;
    rangeeVoix->addWidget(legendeVoix);
    rangeeVoix->addWidget(choixVoix, 1);
    rangeeVoix->addWidget(boutonEnregistrer);
    QGridLayout* curseurs = new QGridLayout;
    curseurs->addWidget(legendeVitesse, 0, 0);
    curseurs->addWidget(vitesse, 0, 1);
    curseurs->addWidget(valeurVitesse, 0, 2);
    curseurs->addWidget(legendeHauteur, 0, 3);
    curseurs->addWidget(hauteur, 0, 4);
    curseurs->addWidget(valeurHauteur, 0, 5);
    curseurs->setColumnStretch(1, 1);
    curseurs->setColumnStretch(4, 1);
    QVBoxLayout* bas = new QVBoxLayout;
    bas->setContentsMargins(10, 0, 0, 0);
    bas->addWidget(texte, 1);
    bas->addLayout(rangeeDire);
    bas->addLayout(rangeeVoix);
    bas->addLayout(curseurs);

    QVBoxLayout* tout = new QVBoxLayout(this);
    tout->setContentsMargins(0, 0, 10, 10);
    tout->setSpacing(10);
    tout->addLayout(haut);
    tout->addLayout(bas, 1);
    garderLesTextesEntiers(this);

    // Tab: the panel's buttons in their order, then the sound, the text and its settings.
    setTabOrder(boutonMix, boutonJouer);
    setTabOrder(boutonJouer, boutonArret);
    setTabOrder(boutonArret, texte);
    setTabOrder(texte, boutonDire);
    setTabOrder(boutonDire, boutonPrononciation);
    setTabOrder(boutonPrononciation, choixVoix);
    setTabOrder(choixVoix, boutonEnregistrer);
    setTabOrder(boutonEnregistrer, vitesse);
    setTabOrder(vitesse, hauteur);

    QSettings choix = reglages();
    vitesse->setValue(choix.value("voix/vitesse", 100).toInt());
    hauteur->setValue(choix.value("voix/hauteur", 100).toInt());
    reglagesChanges();
    connect(vitesse, &QSlider::valueChanged, this, &MaFenetre::reglagesChanges);
    connect(hauteur, &QSlider::valueChanged, this, &MaFenetre::reglagesChanges);

    remplirVoix();
    const QString gardee = choix.value("voix/dossier").toString();
    if (gardee.isEmpty() || !choisirVoix(gardee)) choisirParDefaut();
    voixPrecedente = choixVoix->currentIndex();
    connect(choixVoix, qOverload<int>(&QComboBox::activated), this, &MaFenetre::voixChoisie);
    connect(boutonEnregistrer, &QPushButton::clicked, this, &MaFenetre::ouvrirEnregistreur);

    texte->setFocus();
}

// The voices by name (the user's own and the installed ones; one that cannot
// speak is shown, with why, and cannot be chosen), the directories chosen
// before, the units laid out in this directory when there are some (what
// voxcat and "Lecture" speak), then a way to another.
void MaFenetre::remplirVoix() {
    choixVoix->clear();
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
    // Not a file test that could wait: a FIFO under that name is no unit either.
    if (QFileInfo(" .dp").isFile()) {
        choixVoix->addItem("les unités de ce dossier (celles de Lecture)", MaParole::unitesIci);
        choixVoix->setItemData(choixVoix->count() - 1, ici, roleGenre);
        choixVoix->setItemData(choixVoix->count() - 1,
                               "Les unités aa.dp … zz.dp et « .dp» posées ici, dites sans la base "
                               "d'enregistrements ni les marques de leur voix",
                               Qt::ToolTipRole);
    }
    choixVoix->addItem("Autre dossier…", QString());
    choixVoix->setItemData(choixVoix->count() - 1, autre, roleGenre);
}

// The voice every program speaks with unless told otherwise, as dire finds it.
void MaFenetre::choisirParDefaut() {
    const QString defaut = QDir::cleanPath(QString::fromStdString(voxcat::voixParDefaut()));
    int i = entreeDe(defaut);
    if (i < 0 && estUneVoix(defaut)) {
        // VOXCAT_VOIX may name a directory that is no voice by name.
        i = choixVoix->count() - 1;
        choixVoix->insertItem(i, defaut, defaut);
        choixVoix->setItemData(i, voixDossier, roleGenre);
    }
    if (i < 0) i = 0;  // none installed: the first says why when it speaks
    choixVoix->setCurrentIndex(i);
    voixPrecedente = i;
    parole->choisirVoix(choixVoix->itemData(i, roleGenre).toInt() == autre ? QString() : choixVoix->itemData(i).toString());
}

int MaFenetre::entreeDe(const QString& chemin) const {
    for (int j = 0; j < choixVoix->count(); ++j)
        if (choixVoix->itemData(j, roleGenre).toInt() == voixDossier &&
            QDir::cleanPath(choixVoix->itemData(j).toString()) == chemin)
            return j;
    return -1;
}

bool MaFenetre::choisirVoix(const QString& dossier) {
    if (dossier == MaParole::unitesIci) {
        const int i = choixVoix->findData(MaParole::unitesIci);
        if (i < 0) {
            statut->setText("Pas d'unités dans ce dossier : « .dp» y manque");
            return false;
        }
        choixVoix->setCurrentIndex(i);
        voixChoisie(i);
        return true;
    }
    const QString chemin = QDir::cleanPath(dossier);
    // A voice made since the list was filled (by Construire) joins it by its name.
    if (entreeDe(chemin) < 0) {
        const bool dossierIci = choixVoix->currentData(roleGenre).toInt() == ici;
        const QString avant = QDir::cleanPath(choixVoix->currentData().toString());
        remplirVoix();
        voixPrecedente = qMax(0, dossierIci ? choixVoix->findData(MaParole::unitesIci) : entreeDe(avant));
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

// Made on first use, on the word under the text's cursor (or the words selected).
void MaFenetre::ouvrirLexique() {
    if (!prononciation) {
        prononciation = new MonLexique(this);
        connect(prononciation, &MonLexique::ecouter, parole, &MaParole::ecouterPrononciation);
        // What went wrong with a word heard shows where the user is looking too.
        connect(parole, &MaParole::statut, prononciation, [this](const QString& message) {
            if (prononciation->isVisible() && !message.isEmpty()) prononciation->montrer(message);
        });
    }
    QTextCursor curseur = texte->textCursor();
    if (!curseur.hasSelection()) curseur.select(QTextCursor::WordUnderCursor);
    prononciation->commencer(curseur.selectedText());
    prononciation->show();
    prononciation->raise();
    prononciation->activateWindow();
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
