// SPDX-License-Identifier: GPL-3.0-or-later
// The recording window: the reading script one sentence at a time, the level, the takes, and "Construire".
#include "monenregistreur.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

#include <cmath>

#include "grandir.h"
#include "maconstruction.h"
#include "maseance.h"
#include "monmicro.h"
#include "nombre.h"

namespace {

// The meter spans -60 dBFS to full scale.
constexpr double plancherDb = -60;
// Sentences suggested, the most useful first.
constexpr int suggestions = 3;

// A count with its noun, agreed as every message agrees it.
QString pluriel(int n, const char* un, const char* plusieurs) {
    // The counting helper gives UTF-8 text and fromStdString decodes UTF-8, so the accented nouns
    // passed in come out whole.
    return QString::fromStdString(voxcat::compter(n, un, plusieurs));
}

// Tab reaches every button, a click does not take the focus: Space and
// Return stay the window's keys for whoever uses the mouse. The name a
// screen reader says, when it is not the button's text.
QPushButton* bouton(const QString& texte, const QString& nom, QWidget* parent) {
    QPushButton* b = new QPushButton(texte, parent);
    if (!nom.isEmpty()) b->setAccessibleName(nom);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel* ligne(QWidget* parent, const char* nom = nullptr) {
    QLabel* l = new QLabel(parent);
    if (nom) l->setObjectName(nom);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

MonEnregistreur::MonEnregistreur(const Chemins& c, QWidget* parent)
    : QWidget(parent, Qt::Window), chemins(c), session(new MaSeance(this)) {
    setWindowTitle("pupitre : enregistrer ma voix");
    setObjectName("enregistreur");

    numero = ligne(this);
    // The sentence to read, larger than the desktop's font, as it is read aloud.
    phrase = ligne(this, "phrase");
    phrase->setFrameShape(QFrame::StyledPanel);
    phrase->setMargin(6);
    grossirPhrase();

    niveau = new QProgressBar(this);
    niveau->setObjectName("niveau");
    niveau->setAccessibleName("Niveau du micro");
    niveau->setRange(0, 1000);
    niveau->setTextVisible(false);
    niveau->setFixedHeight(16);

    boutonEnregistrer = bouton("Enregistrer (Espace)", QString(), this);
    boutonEcouter = bouton("Éc&outer", "Écouter", this);
    boutonPrecedente = bouton("&Précédente", "Précédente", this);
    boutonPasser = bouton("P&asser", "Passer", this);
    boutonSuivante = bouton("Suivante (Entrée)", QString(), this);

    // What the take of the sentence shown was judged: it belongs to that sentence.
    avisPrise = ligne(this, "avis");
    avisPrise->setStyleSheet("color: #a00000");

    bilan = ligne(this, "bilan");
    // A path breaks after its slashes when it is longer than the window.
    lieu = ligne(this, "lieu");
    lieu->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boutonUtile = bouton("La plus &utile", "La plus utile", this);
    boutonDossier = bouton("&Dossier…", "Dossier des prises", this);

    boutonConstruire = bouton("&Construire", QString(), this);
    avancement = new QProgressBar(this);
    avancement->setObjectName("avancement");
    avancement->setAccessibleName("Avancement de la construction");
    avancement->setRange(0, 1);
    avancement->setValue(0);
    avancement->setFormat("%v/%m");
    avancement->setTextVisible(false);
    journal = ligne(this, "journal");

    statut = ligne(this, "statut");
    statut->setStyleSheet("color: #a00000");

    // The build's whole word: every take it left out and why, the units
    // still missing and the sentences that say them.
    rapport = new QPlainTextEdit(this);
    rapport->setObjectName("rapport");
    rapport->setAccessibleName("Ce que la construction a dit");
    rapport->setReadOnly(true);
    rapport->setFocusPolicy(Qt::TabFocus);
    rapport->setTabChangesFocus(true);
    rapport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rapport->setMinimumHeight(4 * rapport->fontMetrics().lineSpacing());

    QHBoxLayout* commandes = new QHBoxLayout;
    for (QPushButton* b : {boutonEnregistrer, boutonEcouter, boutonPrecedente, boutonPasser, boutonSuivante})
        commandes->addWidget(b);
    QHBoxLayout* prises = new QHBoxLayout;
    prises->addWidget(boutonUtile);
    prises->addWidget(boutonDossier);
    prises->addStretch();
    QHBoxLayout* construction = new QHBoxLayout;
    construction->addWidget(boutonConstruire);
    construction->addWidget(avancement, 1);

    QVBoxLayout* pile = new QVBoxLayout(this);
    pile->setContentsMargins(10, 8, 10, 10);
    pile->setSpacing(6);
    pile->addWidget(numero);
    pile->addWidget(phrase);
    pile->addWidget(niveau);
    pile->addLayout(commandes);
    pile->addWidget(avisPrise);
    pile->addWidget(bilan);
    pile->addWidget(lieu);
    pile->addLayout(prises);
    pile->addLayout(construction);
    pile->addWidget(journal);
    pile->addWidget(statut);
    pile->addWidget(rapport, 1);
    garderLesTextesEntiers(this);
    // Room for the sentence, the count and a few lines of the build.
    resize(qMax(560, sizeHint().width()), qMax(580, sizeHint().height()));

    connect(boutonEnregistrer, &QPushButton::clicked, session, &MaSeance::basculer);
    connect(boutonEcouter, &QPushButton::clicked, session, &MaSeance::ecouter);
    connect(boutonPrecedente, &QPushButton::clicked, session, &MaSeance::precedente);
    connect(boutonPasser, &QPushButton::clicked, session, &MaSeance::passer);
    connect(boutonSuivante, &QPushButton::clicked, session, &MaSeance::suivante);
    connect(boutonUtile, &QPushButton::clicked, this, &MonEnregistreur::allerPlusUtile);
    connect(boutonDossier, &QPushButton::clicked, this, &MonEnregistreur::choisirDossier);
    connect(boutonConstruire, &QPushButton::clicked, this, &MonEnregistreur::lancerConstruction);

    // Space records, unless Tab has brought the focus to another button:
    // then it presses that one, as anywhere else.
    QShortcut* espace = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(espace, &QShortcut::activated, this, [this] {
        auto* b = qobject_cast<QAbstractButton*>(focusWidget());
        if (b && b != boutonEnregistrer) {
            b->animateClick();
            return;
        }
        session->basculer();
    });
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
        montrerRapport();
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

    // The folder is read off this thread: a FIFO or a stalled disk there
    // must not freeze the window.
    connect(session, &MaSeance::ouverte, this, [this](bool reussie, const QString& erreur) {
        if (!reussie) {
            statut->setText(erreur);
            montrer();
            return;
        }
        QSettings("voxcat", "pupitre").setValue("enregistrement/dossier", session->dossier());
        // A new session starts at its record button: Space records.
        boutonEnregistrer->setFocus();
    });
    ouvrirDossier(QSettings("voxcat", "pupitre").value("enregistrement/dossier", chemins.dossier).toString());
    montrer();
    boutonEnregistrer->setFocus();
}

void MonEnregistreur::ouvrirDossier(const QString& dossier) {
    statut->clear();
    session->ouvrir(chemins.script, dossier);
}

void MonEnregistreur::choisirDossier() {
    const QString choisi =
        QFileDialog::getExistingDirectory(this, "Dossier des prises", session->dossier());
    // A cancelled dialog returns an empty string: the current folder stays.
    if (!choisi.isEmpty()) ouvrirDossier(choisi);
}

void MonEnregistreur::lancerConstruction() {
    // The button is greyed only when montrer runs, so a second launch is refused here as well.
    if (session->construction()->enCours()) return;
    if (session->prises() == 0) {
        statut->setText("Rien à construire : enregistrez d'abord quelques phrases");
        return;
    }
    // The old messages go before the build starts, so that nothing it reports is wiped afterwards.
    statut->clear();
    rapport->clear();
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
        avisPrise->setText(session->avis(i));
        QString texte = pluriel(session->prises(), "phrase enregistrée", "phrases enregistrées") +
                        QString(" sur %1").arg(n);
        QStringList ecartees;
        for (int k = 0; k < n; ++k)
            if (session->estEcartee(k) && !session->aUnePrise(k)) ecartees << QString::number(k + 1);
        if (!ecartees.isEmpty())
            texte += QString(", %1 (%2)")
                         .arg(pluriel(ecartees.size(), "écartée", "écartées"), ecartees.join(", "));
        if (session->unitesCouvertes() >= 0)
            texte += QString(" ; unités couvertes : %1 sur %2 (le texte entier en dit %3)")
                         .arg(session->unitesCouvertes())
                         .arg(session->unitesDeLaTable())
                         .arg(session->unitesDuScript());
        QStringList utiles;
        for (const auto& u : session->plusUtiles(suggestions))
            utiles << QString("%1 (+%2)").arg(u.first + 1).arg(u.second);
        if (!utiles.isEmpty()) texte += "\nÀ lire d'abord, pour les unités qui manquent : phrases " + utiles.join(", ");
        bilan->setText(texte);
        lieu->setText("Prises dans " + session->dossier());
    } else {
        numero->clear();
        phrase->clear();
        avisPrise->clear();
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
    boutonUtile->setEnabled(ouverte && !enCours && !session->plusUtiles(1).isEmpty());
    boutonDossier->setEnabled(!enCours && !construit);
    boutonConstruire->setEnabled(ouverte && !construit);
    boutonConstruire->setText(construit ? "Construction…" : "&Construire");
}

// What the build said, but the sentences not recorded: the window shows
// which those are, and there are many while a reading is under way.
void MonEnregistreur::montrerRapport() {
    // The filter matches the build's own wording, so a change to that phrase there must be made
    // here too.
    QStringList lignes;
    for (const QString& l : session->construction()->messages())
        if (!l.contains(" sans enregistrement, passée")) lignes << l;
    rapport->setPlainText(lignes.join('\n'));
}

void MonEnregistreur::allerPlusUtile() {
    // Asked afresh, as the list may have changed since it was displayed. The index goes to aller
    // as it is, counted from 0.
    const auto utiles = session->plusUtiles(1);
    if (!utiles.isEmpty()) session->aller(utiles.first().first);
}

void MonEnregistreur::grossirPhrase() {
    QFont grande = font();
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    phrase->setFont(grande);
    phrase->setMinimumHeight(2 * QFontMetrics(grande).lineSpacing() + 14);
}

void MonEnregistreur::changeEvent(QEvent* evenement) {
    if (evenement->type() == QEvent::FontChange) grossirPhrase();
    QWidget::changeEvent(evenement);
}

void MonEnregistreur::closeEvent(QCloseEvent* evenement) {
    // basculer toggles: without the test, closing an idle window would start a take.
    if (session->enregistre()) session->basculer();
    QWidget::closeEvent(evenement);
}

void MonEnregistreur::montrerNiveau(double crete) {
    // The logarithm of 0 is minus infinity, so silence takes the floor value. A peak of 0.1 gives
    // -20 dB.
    const double db = crete > 0 ? 20 * std::log10(crete) : plancherDb;
    // Maps the floor to 0 and full scale to 1000: -20 dB gives 1 - 20/60, so 666. Anything under
    // -60 dB would be negative and is held at 0.
    niveau->setValue(int(1000 * qBound(0.0, 1 - db / plancherDb, 1.0)));
    // Red at the very top: the take is being cut flat.
    niveau->setStyleSheet(crete >= 0.98 ? "QProgressBar::chunk { background: #c00000; }" : QString());
}
