// SPDX-License-Identifier: GPL-3.0-or-later
// The pronunciation window: a word, how to say it, heard before it is saved to the user's lexicon.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class MonLexique : public QWidget {
    Q_OBJECT

public:
    explicit MonLexique(QWidget* parent = nullptr);

    // Starts on this word, its pronunciation left to write.
    void commencer(const QString& mot);
    // The user's lexicon, where "Enregistrer" appends the entry.
    QString lexique() const;
    // A message in the window's status line.
    void montrer(const QString& message);

signals:
    // "Écouter": the word said as the entry would say it.
    void ecouter(const QString& mot, const QString& prononciation);

private:
    bool entreeValide();
    void enregistrer();

    QLineEdit* mot;
    QLineEdit* prononciation;
    QPushButton* boutonEcouter;
    QPushButton* boutonEnregistrer;
    QLabel* statut;
};
