// SPDX-License-Identifier: GPL-3.0-or-later
// The recording window: the reading script one sentence at a time, the level, the takes, and "Construire".
#include "monenregistreur.h"

#include <QFileDialog>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

#include <cmath>

#include "maconstruction.h"
#include "maseance.h"
#include "monmicro.h"

namespace {

// The meter spans -60 dBFS to full scale.
constexpr double plancherDb = -60;

QPushButton* bouton(const QString& texte, QWidget* parent, int x, int y, int largeur) {
    QPushButton* b = new QPushButton(texte, parent);
    b->setGeometry(x, y, largeur, 32);
    // Space and Return belong to the window's keys, never to a button with
    // the focus.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

MonEnregistreur::MonEnregistreur(const Chemins& c, QWidget* parent)
    : QWidget(parent, Qt::Window), chemins(c), session(new MaSeance(this)) {
    setWindowTitle("pupitre : enregistrer ma voix");
    setObjectName("enregistreur");

    numero = new QLabel(this);
    numero->setGeometry(10, 8, 540, 22);
    phrase = new QLabel(this);
    phrase->setObjectName("phrase");
    phrase->setGeometry(10, 32, 540, 90);
    phrase->setFont(QFont("Comic Sans MS", 16));
    phrase->setWordWrap(true);
    phrase->setFrameShape(QFrame::StyledPanel);
    phrase->setMargin(6);

    niveau = new QProgressBar(this);
    niveau->setObjectName("niveau");
    niveau->setGeometry(10, 130, 540, 16);
    niveau->setRange(0, 1000);
    niveau->setTextVisible(false);

    boutonEnregistrer = bouton("Enregistrer (Espace)", this, 10, 156, 160);
    boutonEcouter = bouton("Écouter", this, 176, 156, 80);
    boutonPrecedente = bouton("Précédente", this, 262, 156, 90);
    boutonPasser = bouton("Passer", this, 358, 156, 70);
    boutonSuivante = bouton("Suivante (Entrée)", this, 434, 156, 116);

    bilan = new QLabel(this);
    bilan->setObjectName("bilan");
    bilan->setGeometry(10, 194, 540, 38);
    bilan->setWordWrap(true);
    lieu = new QLabel(this);
    lieu->setGeometry(10, 238, 440, 22);
    lieu->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boutonDossier = bouton("Dossier…", this, 456, 234, 94);

    boutonConstruire = bouton("Construire", this, 10, 272, 110);
    avancement = new QProgressBar(this);
    avancement->setObjectName("avancement");
    avancement->setGeometry(130, 278, 420, 20);
    avancement->setRange(0, 1);
    avancement->setValue(0);
    avancement->setFormat("%v/%m");
    avancement->setTextVisible(false);
    journal = new QLabel(this);
    journal->setObjectName("journal");
    journal->setGeometry(10, 308, 540, 22);

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setGeometry(10, 334, 540, 40);
    statut->setWordWrap(true);
    statut->setStyleSheet("color: #a00000");
    setFixedSize(560, 380);

    connect(boutonEnregistrer, &QPushButton::clicked, session, &MaSeance::basculer);
    connect(boutonEcouter, &QPushButton::clicked, session, &MaSeance::ecouter);
    connect(boutonPrecedente, &QPushButton::clicked, session, &MaSeance::precedente);
    connect(boutonPasser, &QPushButton::clicked, session, &MaSeance::passer);
    connect(boutonSuivante, &QPushButton::clicked, session, &MaSeance::suivante);
    connect(boutonDossier, &QPushButton::clicked, this, &MonEnregistreur::choisirDossier);
    connect(boutonConstruire, &QPushButton::clicked, this, &MonEnregistreur::lancerConstruction);

    QShortcut* espace = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(espace, &QShortcut::activated, session, &MaSeance::basculer);
    for (int touche : {Qt::Key_Return, Qt::Key_Enter}) {
        QShortcut* entree = new QShortcut(QKeySequence(touche), this);
        connect(entree, &QShortcut::activated, session, &MaSeance::suivante);
    }

    connect(session, &MaSeance::change, this, &MonEnregistreur::montrer);
    connect(session, &MaSeance::statut, statut, &QLabel::setText);
    connect(session->micro(), &MonMicro::niveau, this, &MonEnregistreur::montrerNiveau);

    MaConstruction* chantier = session->construction();
    connect(chantier, &MaConstruction::progression, this, [this](int faits, int total) {
        avancement->setRange(0, total);
        avancement->setValue(faits);
        avancement->setTextVisible(true);
    });
    connect(chantier, &MaConstruction::ligne, journal, &QLabel::setText);
    connect(chantier, &MaConstruction::finie, this, [this](bool reussie, const QString& raison) {
        montrer();
        avancement->setTextVisible(false);
        avancement->setRange(0, 1);
        avancement->setValue(reussie ? 1 : 0);
        if (!reussie) {
            journal->clear();
            statut->setText("La construction a échoué : " + raison);
            return;
        }
        journal->setText("Voix construite dans " + chemins.voix);
        statut->clear();
        emit voixConstruite(chemins.voix);
    });

    ouvrirDossier(QSettings("voxcat", "pupitre").value("enregistrement/dossier", chemins.dossier).toString());
}

void MonEnregistreur::ouvrirDossier(const QString& dossier) {
    QString erreur;
    if (!session->ouvrir(chemins.script, dossier, erreur)) {
        statut->setText(erreur);
        montrer();
        return;
    }
    QSettings("voxcat", "pupitre").setValue("enregistrement/dossier", dossier);
}

void MonEnregistreur::choisirDossier() {
    const QString choisi =
        QFileDialog::getExistingDirectory(this, "Dossier des prises", session->dossier());
    if (!choisi.isEmpty()) ouvrirDossier(choisi);
}

void MonEnregistreur::lancerConstruction() {
    if (session->construction()->enCours()) return;
    if (session->prises() == 0) {
        statut->setText("Rien à construire : enregistrez d'abord quelques phrases");
        return;
    }
    statut->clear();
    journal->setText("Construction…");
    avancement->setRange(0, 0);  // busy until the first progress line
    session->construire(chemins.construire, chemins.avant, chemins.voix);
}

void MonEnregistreur::montrer() {
    const int n = session->nombre();
    const bool ouverte = n > 0;
    const bool enCours = session->enregistre();
    const bool construit = session->construction()->enCours();
    if (ouverte) {
        const int i = session->position();
        numero->setText(QString("Phrase %1 sur %2%3")
                            .arg(i + 1)
                            .arg(n)
                            .arg(session->aUnePrise(i) ? " : déjà enregistrée" : ""));
        phrase->setText(session->phrase(i).texte);
        QString texte = QString("%1 phrases enregistrées sur %2").arg(session->prises()).arg(n);
        if (session->unitesCouvertes() >= 0)
            texte += QString(" ; unités couvertes : %1 sur %2 (le texte entier en dit %3)")
                         .arg(session->unitesCouvertes())
                         .arg(session->unitesDeLaTable())
                         .arg(session->unitesDuScript());
        bilan->setText(texte);
        lieu->setText("Prises dans " + session->dossier());
    } else {
        numero->clear();
        phrase->clear();
        bilan->clear();
        lieu->clear();
    }
    boutonEnregistrer->setText(enCours ? "Arrêter (Espace)"
                               : ouverte && session->aUnePrise(session->position()) ? "Refaire (Espace)"
                                                                                    : "Enregistrer (Espace)");
    boutonEnregistrer->setEnabled(ouverte);
    boutonEcouter->setEnabled(ouverte && !enCours && session->aUnePrise(session->position()));
    boutonPrecedente->setEnabled(ouverte && session->position() > 0);
    boutonPasser->setEnabled(ouverte && session->position() < n - 1);
    boutonSuivante->setEnabled(ouverte && session->position() < n - 1);
    boutonDossier->setEnabled(!enCours && !construit);
    boutonConstruire->setEnabled(ouverte && !construit);
    boutonConstruire->setText(construit ? "Construction…" : "Construire");
}

void MonEnregistreur::closeEvent(QCloseEvent* evenement) {
    if (session->enregistre()) session->basculer();
    QWidget::closeEvent(evenement);
}

void MonEnregistreur::montrerNiveau(double crete) {
    const double db = crete > 0 ? 20 * std::log10(crete) : plancherDb;
    niveau->setValue(int(1000 * qBound(0.0, 1 - db / plancherDb, 1.0)));
    // Red at the very top: the take is being cut flat.
    niveau->setStyleSheet(crete >= 0.98 ? "QProgressBar::chunk { background: #c00000; }" : QString());
}
