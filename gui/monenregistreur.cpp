// SPDX-License-Identifier: GPL-3.0-or-later
// The recording window: the reading script one sentence at a time, the level, the takes, and "Construire".
#include "monenregistreur.h"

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

// The parent owns the button and deletes it, so callers keep a bare pointer. The height is fixed
// at 32; only place and width vary.
QPushButton* bouton(const QString& texte, QWidget* parent, int x, int y, int largeur) {
    QPushButton* b = new QPushButton(texte, parent);
    b->setGeometry(x, y, largeur, 32);
    // Space and Return belong to the window's keys, never to a button with
    // the focus.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

}  // namespace

// Widgets come first, then the connections, and the folder is opened last: ouvrirDossier can call
// montrer, which writes to nearly every widget. Qt::Window keeps this a window of its own even
// when it has a parent.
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
    // A thousand steps over the meter's 60 dB: one step is 0.06 dB.
    niveau->setRange(0, 1000);
    niveau->setTextVisible(false);

    boutonEnregistrer = bouton("Enregistrer (Espace)", this, 10, 156, 160);
    boutonEcouter = bouton("Écouter", this, 176, 156, 80);
    boutonPrecedente = bouton("Précédente", this, 262, 156, 90);
    boutonPasser = bouton("Passer", this, 358, 156, 70);
    boutonSuivante = bouton("Suivante (Entrée)", this, 434, 156, 116);

    // What the take of the sentence shown was judged: it belongs to that sentence.
    avisPrise = new QLabel(this);
    avisPrise->setObjectName("avis");
    avisPrise->setGeometry(10, 192, 540, 22);
    avisPrise->setStyleSheet("color: #a00000");

    bilan = new QLabel(this);
    bilan->setObjectName("bilan");
    bilan->setGeometry(10, 216, 540, 56);
    bilan->setWordWrap(true);
    bilan->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lieu = new QLabel(this);
    lieu->setGeometry(10, 280, 340, 22);
    lieu->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boutonUtile = bouton("La plus utile", this, 356, 276, 94);
    boutonDossier = bouton("Dossier…", this, 456, 276, 94);

    boutonConstruire = bouton("Construire", this, 10, 314, 110);
    avancement = new QProgressBar(this);
    avancement->setObjectName("avancement");
    avancement->setGeometry(130, 320, 420, 20);
    // A range of 0 to 1 at value 0 draws an empty bar. A range of 0 to 0 would show Qt's busy
    // animation instead, which lancerConstruction uses on purpose.
    avancement->setRange(0, 1);
    avancement->setValue(0);
    avancement->setFormat("%v/%m");
    avancement->setTextVisible(false);
    journal = new QLabel(this);
    journal->setObjectName("journal");
    journal->setGeometry(10, 350, 540, 22);

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setGeometry(10, 376, 540, 40);
    statut->setWordWrap(true);
    statut->setStyleSheet("color: #a00000");

    // The build's whole word: every take it left out and why, the units
    // still missing and the sentences that say them.
    rapport = new QPlainTextEdit(this);
    rapport->setObjectName("rapport");
    rapport->setGeometry(10, 420, 540, 150);
    rapport->setReadOnly(true);
    rapport->setFocusPolicy(Qt::NoFocus);
    rapport->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Children sit at absolute positions, so the window must not be resized. The report ends at
    // 420 + 150 = 570, which leaves a margin of 10.
    setFixedSize(560, 580);

    // Buttons that act on the reading go straight to the session. The window does not update
    // itself here: it redraws when the session signals a change.
    connect(boutonEnregistrer, &QPushButton::clicked, session, &MaSeance::basculer);
    connect(boutonEcouter, &QPushButton::clicked, session, &MaSeance::ecouter);
    connect(boutonPrecedente, &QPushButton::clicked, session, &MaSeance::precedente);
    connect(boutonPasser, &QPushButton::clicked, session, &MaSeance::passer);
    connect(boutonSuivante, &QPushButton::clicked, session, &MaSeance::suivante);
    connect(boutonUtile, &QPushButton::clicked, this, &MonEnregistreur::allerPlusUtile);
    connect(boutonDossier, &QPushButton::clicked, this, &MonEnregistreur::choisirDossier);
    connect(boutonConstruire, &QPushButton::clicked, this, &MonEnregistreur::lancerConstruction);

    // The key calls the session directly and not through the button, so disabling the button in
    // montrer does not hold back the key.
    QShortcut* espace = new QShortcut(QKeySequence(Qt::Key_Space), this);
    connect(espace, &QShortcut::activated, session, &MaSeance::basculer);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    for (int touche : {Qt::Key_Return, Qt::Key_Enter}) {
        QShortcut* entree = new QShortcut(QKeySequence(touche), this);
        connect(entree, &QShortcut::activated, session, &MaSeance::suivante);
    }

    connect(session, &MaSeance::change, this, &MonEnregistreur::montrer);
    connect(session, &MaSeance::statut, statut, &QLabel::setText);
    connect(session->micro(), &MonMicro::niveau, this, &MonEnregistreur::montrerNiveau);

    MaConstruction* chantier = session->construction();
    connect(chantier, &MaConstruction::progression, this, [this](int faits, int total) {
        // The real total replaces the busy range set at launch. With 3 done out of 120 the bar
        // reads 3/120.
        avancement->setRange(0, total);
        avancement->setValue(faits);
        avancement->setTextVisible(true);
    });
    connect(chantier, &MaConstruction::ligne, journal, &QLabel::setText);
    // The buttons and the report are refreshed for both outcomes, before success and failure part
    // ways.
    connect(chantier, &MaConstruction::finie, this, [this](bool reussie, const QString& raison) {
        montrer();
        montrerRapport();
        avancement->setTextVisible(false);
        // Back to the resting range, which also stops the busy animation if no progress came: full
        // after a success, empty after a failure.
        avancement->setRange(0, 1);
        avancement->setValue(reussie ? 1 : 0);
        if (!reussie) {
            journal->clear();
            statut->setText("La construction a échoué : " + raison);
            return;
        }
        journal->setText("Voix construite dans " + chemins.voix);
        statut->clear();
        // Sent last, once the labels are up to date, and on success only: the failure branch has
        // already returned.
        emit voixConstruite(chemins.voix);
    });

    // The folder remembered from an earlier run wins; chemins.dossier serves only when nothing is
    // stored.
    ouvrirDossier(QSettings("voxcat", "pupitre").value("enregistrement/dossier", chemins.dossier).toString());
}

// Changes the takes folder and keeps the same script. Success does not redraw here, since that is
// left to the session's change signal; a failure shows its reason and redraws at once.
void MonEnregistreur::ouvrirDossier(const QString& dossier) {
    QString erreur;
    if (!session->ouvrir(chemins.script, dossier, erreur)) {
        statut->setText(erreur);
        montrer();
        return;
    }
    // Stored only after a successful opening, so a folder that fails is not the one tried at the
    // next start. The constructor reads this same key.
    QSettings("voxcat", "pupitre").setValue("enregistrement/dossier", dossier);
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

// Redraws from what the session says now and keeps nothing between calls, so it can be run after
// any event. A count of 0 means no reading is open.
void MonEnregistreur::montrer() {
    const int n = session->nombre();
    const bool ouverte = n > 0;
    const bool enCours = session->enregistre();
    const bool construit = session->construction()->enCours();
    if (ouverte) {
        const int i = session->position();
        // Positions start at 0 and are shown from 1: position 4 of 120 reads "Phrase 5 sur 120".
        numero->setText(QString("Phrase %1 sur %2%3")
                            .arg(i + 1)
                            .arg(n)
                            .arg(session->aUnePrise(i) ? " : déjà enregistrée" : ""));
        phrase->setText(session->phrase(i).texte);
        avisPrise->setText(session->avis(i));
        QString texte = pluriel(session->prises(), "phrase enregistrée", "phrases enregistrées") +
                        QString(" sur %1").arg(n);
        QStringList ecartees;
        // A sentence whose take was rejected stops being listed once it has a take again.
        for (int k = 0; k < n; ++k)
            if (session->estEcartee(k) && !session->aUnePrise(k)) ecartees << QString::number(k + 1);
        // With sentences 4 and 9 rejected this adds ", 2 écartées (4, 9)".
        if (!ecartees.isEmpty())
            texte += QString(", %1 (%2)")
                         .arg(pluriel(ecartees.size(), "écartée", "écartées"), ecartees.join(", "));
        // A negative count means there is no coverage to show, and the whole clause is left out.
        if (session->unitesCouvertes() >= 0)
            texte += QString(" ; unités couvertes : %1 sur %2 (le texte entier en dit %3)")
                         .arg(session->unitesCouvertes())
                         .arg(session->unitesDeLaTable())
                         .arg(session->unitesDuScript());
        // Each pair holds a sentence index and its gain in units: (11, 6) is shown as "12 (+6)".
        QStringList utiles;
        for (const auto& u : session->plusUtiles(suggestions))
            utiles << QString("%1 (+%2)").arg(u.first + 1).arg(u.second);
        if (!utiles.isEmpty()) texte += "\nÀ lire d'abord, pour les unités qui manquent : phrases " + utiles.join(", ");
        bilan->setText(texte);
        lieu->setText("Prises dans " + session->dossier());
    } else {
        // The status line is left alone, so the reason of a failed opening stays readable.
        numero->clear();
        phrase->clear();
        avisPrise->clear();
        bilan->clear();
        lieu->clear();
    }
    // A running take comes first, even over a sentence that already has one: "Arrêter", then
    // "Refaire", then "Enregistrer".
    boutonEnregistrer->setText(enCours ? "Arrêter (Espace)"
                               : ouverte && session->aUnePrise(session->position()) ? "Refaire (Espace)"
                                                                                    : "Enregistrer (Espace)");
    boutonEnregistrer->setEnabled(ouverte);
    // The test on ouverte comes first in these conditions, so the position is not used when there
    // is no sentence.
    boutonEcouter->setEnabled(ouverte && !enCours && session->aUnePrise(session->position()));
    boutonPrecedente->setEnabled(ouverte && session->position() > 0);
    // The last position is n - 1: with 120 sentences, position 119 disables both ways forward.
    boutonPasser->setEnabled(ouverte && session->position() < n - 1);
    boutonSuivante->setEnabled(ouverte && session->position() < n - 1);
    boutonUtile->setEnabled(ouverte && !enCours && !session->plusUtiles(1).isEmpty());
    // The folder must not change under a running take or a running build.
    boutonDossier->setEnabled(!enCours && !construit);
    // Having no take does not grey the button: lancerConstruction answers that case with a
    // message.
    boutonConstruire->setEnabled(ouverte && !construit);
    boutonConstruire->setText(construit ? "Construction…" : "Construire");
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
