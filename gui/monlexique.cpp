// SPDX-License-Identifier: GPL-3.0-or-later
// The pronunciation window: a word, how to say it, heard before it is saved to the user's lexicon.
#include "monlexique.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "discours.h"
#include "grandir.h"
#include "lexique.h"

MonLexique::MonLexique(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("pupitre : prononciation");
    setObjectName("lexique");

    mot = new QLineEdit(this);
    mot->setObjectName("mot");
    mot->setAccessibleName("Mot");
    prononciation = new QLineEdit(this);
    prononciation->setObjectName("prononciation");
    prononciation->setAccessibleName("Prononciation");
    prononciation->setAccessibleDescription("En lettres, comme on le lit, ou en phonèmes entre [[ ]]");
    prononciation->setPlaceholderText("gue chetad, ou [[gS'tad]]");
    prononciation->setMinimumWidth(prononciation->fontMetrics().horizontalAdvance(prononciation->placeholderText()) + 24);

    QLabel* aide = new QLabel(
        "Écrivez comment dire le mot : en lettres, comme il se lit, ou en phonèmes de libespeak-ng entre "
        "[[ ]]. Écouter le dit ainsi ; Enregistrer le garde dans votre lexique, que dire, le module de "
        "parole et pupitre lisent.",
        this);
    aide->setWordWrap(true);

    boutonEcouter = new QPushButton("É&couter", this);
    boutonEcouter->setAccessibleName("Écouter");
    boutonEnregistrer = new QPushButton("&Enregistrer", this);
    boutonEnregistrer->setAccessibleName("Enregistrer dans le lexique");

    statut = new QLabel(this);
    statut->setObjectName("statut");
    statut->setWordWrap(true);
    statut->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QFormLayout* champs = new QFormLayout;
    champs->addRow("&Mot", mot);
    champs->addRow("&Prononciation", prononciation);
    QHBoxLayout* boutons = new QHBoxLayout;
    boutons->addWidget(boutonEcouter);
    boutons->addWidget(boutonEnregistrer);
    boutons->addStretch();
    QVBoxLayout* pile = new QVBoxLayout(this);
    pile->addWidget(aide);
    pile->addLayout(champs);
    pile->addLayout(boutons);
    pile->addWidget(statut);
    pile->addStretch();
    garderLesTextesEntiers(this);
    resize(qMax(460, sizeHint().width()), sizeHint().height());

    connect(boutonEcouter, &QPushButton::clicked, this, [this] {
        if (entreeValide()) emit ecouter(mot->text().trimmed(), prononciation->text().trimmed());
    });
    connect(boutonEnregistrer, &QPushButton::clicked, this, &MonLexique::enregistrer);
    // Return in the pronunciation: hear it.
    connect(prononciation, &QLineEdit::returnPressed, boutonEcouter, &QPushButton::click);
}

void MonLexique::commencer(const QString& texte) {
    mot->setText(texte.trimmed());
    prononciation->clear();
    statut->clear();
    (mot->text().isEmpty() ? mot : prononciation)->setFocus();
}

void MonLexique::montrer(const QString& message) { statut->setText(message); }

QString MonLexique::lexique() const { return QString::fromStdString(voxcat::cheminLexiqueUtilisateur()); }

bool MonLexique::entreeValide() {
    voxcat::Lexique essai;
    if (essai.ajouter(mot->text().trimmed().toStdString(), prononciation->text().trimmed().toStdString())) return true;
    statut->setText("Il faut un mot et sa prononciation, sans tabulation");
    return false;
}

void MonLexique::enregistrer() {
    if (!entreeValide()) return;
    const QString chemin = lexique();
    if (chemin.isEmpty()) {
        statut->setText("Pas de dossier personnel où garder le lexique");
        return;
    }
    std::string erreur;
    if (!voxcat::ajouterAuLexique(chemin.toStdString(), mot->text().trimmed().toStdString(),
                                  prononciation->text().trimmed().toStdString(), erreur)) {
        statut->setText(QString::fromStdString(erreur));
        return;
    }
    statut->setText(QString("« %1 » se dira « %2 » : enregistré dans %3")
                        .arg(mot->text().trimmed(), prononciation->text().trimmed(), chemin));
}
